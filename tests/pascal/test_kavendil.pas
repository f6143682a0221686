{ Tests of bindings/pascal/kavendil.pas against the module of this build,
  linked at build time. Expected values are the ones the correlations give
  exactly (28.013 for nitrogen, 0 at the stored reference temperature, 0.001
  where the viscosity's exponent is 0); bad inputs are a table of calls and
  the exception each must raise. Prints "N passed, N failed". }
program test_kavendil;

{$MODE DELPHI}

uses
  SysUtils, Math, kavendil;

const
  ReferenceT = 273.1499938964844; { 273.15 in single precision, widened }
  NitrogenT0 = 46.13999938964844; { 46.14 in single precision, widened }

var
  Passed, Failed: Integer;

procedure Check(const What: string; Ok: Boolean; const Detail: string);
begin
  if Ok then
    Inc(Passed)
  else
  begin
    Inc(Failed);
    WriteLn('FAILED ', What, ': ', Detail);
  end;
end;

function Bits(V: Double): Int64;
begin
  Move(V, Result, SizeOf(Result));
end;

procedure Same(const What: string; Got, Expected: Double);
begin
  Check(What, Bits(Got) = Bits(Expected), Format('got %s (%x), expected %s (%x)',
    [FloatToStr(Got), Bits(Got), FloatToStr(Expected), Bits(Expected)]));
end;

procedure ExactValues;
begin
  Same('molar mass of nitrogen', KavendilMolarMass([1.0, 0.0]), 28.013);
  Same('molar mass of oxygen', KavendilMolarMass([0.0, 1.0]), 31.999);
  Same('molar mass of nothing', KavendilMolarMass([0.0, 0.0]), 0.0);
  Same('cp at 0 K, both pure', KavendilCp(0.0, [1.0, 1.0]), 0.03115 + 0.028106);
  Same('cv at 0 K, both pure', KavendilCv(0.0, [1.0, 1.0]), (0.03115 + 0.028106) - 0.00813433);
  Same('cv of nothing', KavendilCv(300.0, [0.0, 0.0]), -0.00813433);
  Same('enthalpy at the reference', KavendilEnthalpy(ReferenceT, [0.79, 0.21]), 0.0);
  Same('enthalpy, count 0', KavendilEnthalpy(400.0, [0.79, 0.21], 0), 0.0);
  Same('viscosity of nitrogen at T0', KavendilViscosity(NitrogenT0, [1.0, 0.0], 1), 0.001);
  Same('viscosity of oxygen at T0', KavendilViscosity(51.5, [0.0, 1.0]), 0.001);
  { Floating-point exceptions are masked during the call: 1/0 inside the
    viscosity, an infinite temperature and NaN go through as IEEE values. }
  Check('viscosity at 0 K is +inf', KavendilViscosity(0.0, [1.0, 0.0], 1) = Infinity, 'not +inf');
  Check('cp of NaN is NaN', IsNan(KavendilCp(NaN, [0.79, 0.21])), 'not NaN');
  Check('cp at +inf is -inf', KavendilCp(Infinity, [0.79, 0.21]) = NegInfinity, 'not -inf');
end;

procedure Arrays;
var
  T, H: TKavendilValues;
  i: Integer;
begin
  SetLength(T, 3);
  T[0] := 200.0;
  T[1] := ReferenceT;
  T[2] := 300.0;
  H := KavendilEnthalpy(T, [0.79, 0.21]);
  Check('one enthalpy per temperature', Length(H) = 3, IntToStr(Length(H)));
  for i := 0 to High(T) do
    Same('enthalpy array element ' + IntToStr(i), H[i], KavendilEnthalpy(T[i], [0.79, 0.21]));
  Check('no temperatures, no results', Length(KavendilCp([], [0.79, 0.21])) = 0, 'not empty');
  H := KavendilViscosity([NitrogenT0, NitrogenT0], [1.0, 0.0], 1);
  Same('viscosity array 1', H[1], 0.001);
end;

{ A simulator's vectors: T at 5, z at 7 and 8, result to Y(3). }
procedure HostVectors;
var
  X: array[0..7] of Double;
  Y: array[0..3] of Double;
  IDX: array[0..2] of Int64;
  N, IOUT: Int64;
begin
  FillChar(X, SizeOf(X), 0);
  X[4] := NitrogenT0;
  X[5] := 101325.0;
  X[6] := 1.0;
  Y[0] := -1; Y[1] := -1; Y[2] := -1; Y[3] := -1;
  IDX[0] := 5; IDX[1] := 6; IDX[2] := 7;
  N := 1;
  IOUT := 3;
  XT48IF_PUGVISC(@X[0], @N, @Y[0], nil, @IDX[0], @IOUT, nil);
  Same('raw viscosity into Y(3)', Y[2], 0.001);
  Same('raw call leaves Y(1)', Y[0], -1);
  Same('raw call leaves Y(4)', Y[3], -1);
  IDX[0] := 7;
  XT48IF_PUAVMOLW(@X[0], nil, @Y[0], nil, @IDX[0], @IOUT, nil);
  Same('raw molar mass into Y(3), N null', Y[2], 28.013);

  X[4] := ReferenceT; X[6] := 0.79; X[7] := 0.21;
  KavendilCall(krEnthalpy, X, 2, Y, [5, 6, 7], 4);
  Same('checked enthalpy into Y(4)', Y[3], 0.0);
  { Count 1 reads one fraction: the last cell of X may hold it; IDX(2) is never read. }
  KavendilCall(krViscosity, [NitrogenT0, 0.0, 1.0], 1, Y, [1, 99, 3], 1);
  Same('checked viscosity, one fraction in the last cell', Y[0], 0.001);
  KavendilCall(krCp, X, 99, Y, [5, 6, 7], 1);
  Check('N unchecked where it is not read', True, '');
end;

type
  TRefusal = record
    What: string;
    Kind: ExceptClass;
    Argument: string; { must appear in the message }
  end;

const
  Refusals: array[0..17] of TRefusal = (
    (What: 'z of one fraction'; Kind: EArgumentException; Argument: 'z:'),
    (What: 'z of three fractions'; Kind: EArgumentException; Argument: 'z:'),
    (What: 'z empty'; Kind: EArgumentException; Argument: 'z:'),
    (What: 'count 3'; Kind: ERangeError; Argument: 'Count = 3'),
    (What: 'count -1'; Kind: ERangeError; Argument: 'Count = -1'),
    (What: 'count most negative'; Kind: ERangeError; Argument: 'Count = -9223372036854775808'),
    (What: 'IDX of two for a state routine'; Kind: EArgumentException; Argument: 'IDX:'),
    (What: 'IDX empty for molar mass'; Kind: EArgumentException; Argument: 'IDX:'),
    (What: 'fraction at position 0'; Kind: ERangeError; Argument: 'IDX(1) = 0'),
    (What: 'oxygen past the end'; Kind: ERangeError; Argument: 'IDX(1) = 8'),
    (What: 'oxygen past the end, cp'; Kind: ERangeError; Argument: 'IDX(3) = 8'),
    (What: 'temperature past the end'; Kind: ERangeError; Argument: 'IDX(1) = 9'),
    (What: 'temperature at the most negative'; Kind: ERangeError; Argument: 'IDX(1) = -9223372036854775808'),
    (What: 'fraction at the largest'; Kind: ERangeError; Argument: 'IDX(3) = 9223372036854775807'),
    (What: 'IOUT 0'; Kind: ERangeError; Argument: 'IOUT = 0'),
    (What: 'IOUT past the end'; Kind: ERangeError; Argument: 'IOUT = 5'),
    (What: 'N 3 where it is read'; Kind: ERangeError; Argument: 'N = 3'),
    (What: 'N -1 where it is read'; Kind: ERangeError; Argument: 'N = -1'));

procedure Refuse(Row: Integer);
var
  X: array[0..7] of Double;
  Y: array[0..3] of Double;
begin
  FillChar(X, SizeOf(X), 0);
  FillChar(Y, SizeOf(Y), 0);
  case Row of
    0: KavendilMolarMass([1.0]);
    1: KavendilCp(300.0, [0.5, 0.3, 0.2]);
    2: KavendilCv([300.0], []);
    3: KavendilEnthalpy(300.0, [0.79, 0.21], 3);
    4: KavendilViscosity(77.0, [0.79, 0.21], -1);
    5: KavendilEnthalpy([300.0], [0.79, 0.21], Low(Int64));
    6: KavendilCall(krEnthalpy, X, 2, Y, [5, 6], 1);
    7: KavendilCall(krMolarMass, X, 2, Y, [], 1);
    8: KavendilCall(krMolarMass, X, 2, Y, [0], 1);
    9: KavendilCall(krMolarMass, X, 2, Y, [8], 1);
    10: KavendilCall(krCp, X, 2, Y, [5, 6, 8], 1);
    11: KavendilCall(krCv, X, 2, Y, [9, 6, 7], 1);
    12: KavendilCall(krCv, X, 2, Y, [Low(Int64), 6, 7], 1);
    13: KavendilCall(krViscosity, X, 1, Y, [5, 6, High(Int64)], 1);
    14: KavendilCall(krCp, X, 2, Y, [5, 6, 7], 0);
    15: KavendilCall(krCp, X, 2, Y, [5, 6, 7], 5);
    16: KavendilCall(krEnthalpy, X, 3, Y, [5, 6, 7], 1);
    17: KavendilCall(krViscosity, X, -1, Y, [5, 6, 7], 1);
  end;
end;

procedure BadInputs;
var
  Row: Integer;
begin
  for Row := Low(Refusals) to High(Refusals) do
    with Refusals[Row] do
      try
        Refuse(Row);
        Check(What, False, 'no exception, expected ' + Kind.ClassName);
      except
        on E: Exception do
          Check(What, (E.ClassType = Kind) and (Pos(Argument, E.Message) > 0),
            E.ClassName + ': ' + E.Message + ' (expected ' + Kind.ClassName + ' naming "' + Argument + '")');
      end;
end;

begin
  Passed := 0;
  Failed := 0;
  ExactValues;
  Arrays;
  HostVectors;
  BadInputs;
  WriteLn(Passed, ' passed, ', Failed, ' failed');
  if Failed <> 0 then
    Halt(1);
end.
