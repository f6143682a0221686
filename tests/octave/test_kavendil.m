% Tests of the MEX binding (bindings/matlab) under Octave, against the module
% named by KAVENDIL_MODULE. Expected values are the ones the correlations
% give exactly (28.013 for nitrogen, 0 at the stored reference temperature,
% 0.001 where the viscosity's exponent is 0); bad inputs are a table of
% calls and the error identifier each must raise. Run by CTest as
%   octave-cli --no-init-file test_kavendil.m <folder of kavendil_mex> <bindings/matlab>
1;

function check(what, ok, detail)
  global passed failed
  if ok
    passed = passed + 1;
  else
    failed = failed + 1;
    printf('FAILED %s: %s\n', what, detail);
  end
end

function same(what, got, expected)
  ok = isequal(size(got), size(expected)) && ...
       isequal(typecast(got(:), 'uint64'), typecast(expected(:), 'uint64'));
  check(what, ok, sprintf('got %s, expected %s', mat2str(got, 17), mat2str(expected, 17)));
end

global passed failed
passed = 0;
failed = 0;
arguments = argv();
addpath(arguments{1});
addpath(arguments{2});

reference_T = 273.1499938964844;   % 273.15 in single precision, widened
nitrogen_T0 = 46.13999938964844;   % 46.14 in single precision, widened
air = [0.79 0.21];

exact = {
  'molar mass of nitrogen',       @() kavendil_molar_mass([1 0]),                    28.013
  'molar mass of oxygen, column', @() kavendil_molar_mass([0; 1]),                   31.999
  'molar mass of nothing',        @() kavendil_molar_mass([0 0]),                    0
  'cp at 0 K, both pure',         @() kavendil_cp(0, [1 1]),                         0.03115 + 0.028106
  'cv at 0 K, both pure',         @() kavendil_cv(0, [1 1]),                         (0.03115 + 0.028106) - 0.00813433
  'cv of nothing',                @() kavendil_cv(300, [0 0]),                       -0.00813433
  'enthalpy at the reference',    @() kavendil_enthalpy(reference_T, air),           0
  'enthalpy, count 0',            @() kavendil_enthalpy(400, air, 0),                0
  'viscosity of nitrogen at T0',  @() kavendil_viscosity(nitrogen_T0, [1 0], 1),     0.001
  'viscosity, count as int64',    @() kavendil_viscosity(nitrogen_T0, [1 0], int64(1)), 0.001
  'viscosity of oxygen at T0',    @() kavendil_viscosity(51.5, [0 1]),               0.001
  'viscosity, count 0',           @() kavendil_viscosity(77, air, 0),                0
  'a matrix of temperatures',     @() kavendil_viscosity([nitrogen_T0 nitrogen_T0; nitrogen_T0 nitrogen_T0], [1 0], 1), 0.001 * ones(2)
  'no temperatures',              @() kavendil_cp(zeros(0, 3), air),                 zeros(0, 3)
  'cp of NaN',                    @() kavendil_cp(NaN, air),                         NaN
};
for row = 1:rows(exact)
  same(exact{row, 1}, exact{row, 2}(), exact{row, 3});
end

% Arrays give, element by element, what scalars give.
T = [200 reference_T 300 Inf; 500 600 700 800];
H = kavendil_enthalpy(T, air);
check('one enthalpy per temperature', isequal(size(H), size(T)), mat2str(size(H)));
for k = 1:numel(T)
  same(sprintf('enthalpy element %d', k), H(k), kavendil_enthalpy(T(k), air));
end
check('the module of KAVENDIL_MODULE is loaded', strcmp(kavendil_mex('module'), getenv('KAVENDIL_MODULE')), ...
      kavendil_mex('module'));

bad = {
  'z of one fraction',          @() kavendil_molar_mass(1)
  'z of three fractions',       @() kavendil_cp(300, [0.5 0.3 0.2])
  'z empty',                    @() kavendil_cv(300, [])
  'z complex',                  @() kavendil_cp(300, [0.79 0.21i])
  'z single',                   @() kavendil_cp(300, single([0.79 0.21]))
  'z text',                     @() kavendil_molar_mass('ab')
  'z sparse',                   @() kavendil_molar_mass(sparse([0.79 0.21]))
  'T complex',                  @() kavendil_cp(300 + 1i, air)
  'T text',                     @() kavendil_enthalpy('300', air)
  'T a cell',                   @() kavendil_viscosity({300}, air)
  'T int32',                    @() kavendil_cp(int32(300), air)
  'count 3',                    @() kavendil_enthalpy(300, air, 3)
  'count -1',                   @() kavendil_viscosity(77, air, -1)
  'count 1.5',                  @() kavendil_viscosity(77, air, 1.5)
  'count NaN',                  @() kavendil_enthalpy(300, air, NaN)
  'count a vector',             @() kavendil_enthalpy(300, air, [1 2])
  'count logical',              @() kavendil_enthalpy(300, air, true)
  'count text',                 @() kavendil_enthalpy(300, air, '2')
  'too few inputs',             @() kavendil_mex('cp', 300)
  'too many inputs',            @() kavendil_mex('cp', 300, air, 2)
  'molar mass with a T',        @() kavendil_mex('molar_mass', 300, air)
  'no such property',           @() kavendil_mex('density', 300, air)
  'property not text',          @() kavendil_mex(3, 300, air)
  'no property',                @() kavendil_mex()
};
for row = 1:rows(bad)
  try
    bad{row, 2}();
    check(bad{row, 1}, false, 'no error, expected kavendil:badInput');
  catch err
    check(bad{row, 1}, strcmp(err.identifier, 'kavendil:badInput'), ...
          sprintf('error %s: %s', err.identifier, err.message));
  end
end

printf('%d passed, %d failed\n', passed, failed);
exit(failed ~= 0);
