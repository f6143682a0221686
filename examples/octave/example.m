% Properties of air from Octave or MATLAB, through the MEX binding in
% bindings/matlab (installed as share/kavendil/matlab/). Build the MEX file
% once, in a folder of your own (the installed tree is read-only):
%   Octave:  mkoctfile --mex -I/opt/kavendil/include /opt/kavendil/share/kavendil/matlab/kavendil_mex.cpp
%   MATLAB:  mex -I/opt/kavendil/include /opt/kavendil/share/kavendil/matlab/kavendil_mex.cpp
% then put kavendil.so (kavendil.dll) beside it, or set KAVENDIL_MODULE, and
% put that folder and the .m files on the path:
%   setenv('KAVENDIL_MODULE', '/opt/kavendil/lib/kavendil.so')
%   addpath(pwd); addpath('/opt/kavendil/share/kavendil/matlab')
air = [0.79 0.21];
fprintf('M = %.6f g/mol\n', kavendil_molar_mass(air));

T = linspace(250, 1000, 4);          % K; results have the size of T
cp = kavendil_cp(T, air);            % kJ/(mol K)
H = kavendil_enthalpy(T, air);       % kJ/mol, relative to 273.15 K
fprintf('T = %6.1f K: cp = %.8f kJ/(mol K), H = %10.6f kJ/mol\n', [T; cp; H]);

% The viscosity correlation is a liquid-phase one: pure nitrogen near 77 K.
mu = kavendil_viscosity([70 77], [1 0], 1);
fprintf('mu(N2, 70 K and 77 K) = %.4e, %.4e Pa s\n', mu);

% Bad input raises kavendil:badInput.
try
  kavendil_cp(300, [0.79 0.21 0]);
catch err
  fprintf('refused: %s\n', err.identifier);
end
