{ kavendil - properties of a nitrogen-oxygen gas mixture, for Pascal.

  The five routines of the kavendil module (kavendil.dll on Windows,
  kavendil.so on Linux) declared exactly, and plain functions over them.
  The same unit compiles with Free Pascal (in Delphi mode) and with Delphi:

    uses kavendil;
    cp := KavendilCp(300.0, [0.79, 0.21]);              kJ/(mol K)
    h := KavendilEnthalpy([300.0, 400.0], [0.79, 0.21]); kJ/mol, one per T
    mu := KavendilViscosity(77.0, [1.0, 0.0], 1);        Pa s

  Linking. Delphi and Free Pascal on Windows bind the routines in
  kavendil.dll when the program starts (keep it beside the .exe or on PATH).
  Free Pascal elsewhere links the module's own file, kavendil.so, which it
  looks for on the object path: compile with -Fo<folder of kavendil.so>
  (a library name would become -lkavendil, and the module has no lib
  prefix); at run time the loader finds it through the program's RPATH
  (-k-rpath=<folder>) or LD_LIBRARY_PATH.

  The raw routines check nothing: positions must lie inside the vectors
  (including the oxygen fraction right after the nitrogen fraction) and the
  count between 0 and 2. The plain functions and KavendilCall check what
  they can: a composition that is not two fractions raises
  EArgumentException, a count outside 0 to 2 or a position outside its
  vector raises ERangeError; each message names the argument. Temperatures
  and fractions are not checked: NaN and infinities go through by IEEE 754
  rules, with floating-point exceptions masked during each call (Delphi and
  Free Pascal unmask them by default, which would turn the module's
  infinities into a crash). }
unit kavendil;

{$IFDEF FPC}
{$MODE DELPHI}
{$IFDEF UNIX}
{$DEFINE KAVENDIL_LINK_FILE}
{$LINK kavendil.so}
{$LINKLIB c}
{$ENDIF}
{$ENDIF}

interface

uses
  SysUtils, Math;

const
{$IFDEF MSWINDOWS}
  KavendilLibrary = 'kavendil.dll';
{$ELSE}
  KavendilLibrary = 'kavendil.so';
{$ENDIF}

{ X: host input vector. N: component count (read only by PUGENTHM and
  PUGVISC). Y: host output vector; only Y(IOUT) is written. ARG4, ARG7:
  never referenced, pass nil. IDX: 1-based positions in X; for PUAVMOLW
  IDX(1) = first mole fraction, for the others IDX(1) = T in K, IDX(2) =
  second state input (never read), IDX(3) = first mole fraction. IOUT:
  1-based position in Y of the result. Pass arrays as @A[0]. }

{ Mean molar mass, g/mol. Reads X(IDX(1)) and X(IDX(1)+1). }
procedure XT48IF_PUAVMOLW(X: PDouble; N: PInt64; Y: PDouble; ARG4: Pointer; IDX: PInt64; IOUT: PInt64;
  ARG7: Pointer); cdecl; {$IFDEF KAVENDIL_LINK_FILE}external{$ELSE}external KavendilLibrary{$ENDIF} name 'XT48IF_PUAVMOLW';
{ Molar enthalpy relative to 273.15 K, kJ/mol, over the first N^ components. }
procedure XT48IF_PUGENTHM(X: PDouble; N: PInt64; Y: PDouble; ARG4: Pointer; IDX: PInt64; IOUT: PInt64;
  ARG7: Pointer); cdecl; {$IFDEF KAVENDIL_LINK_FILE}external{$ELSE}external KavendilLibrary{$ENDIF} name 'XT48IF_PUGENTHM';
{ Molar heat capacity at constant pressure, kJ/(mol K). N is not read. }
procedure XT48IF_PUGHCAPM(X: PDouble; N: PInt64; Y: PDouble; ARG4: Pointer; IDX: PInt64; IOUT: PInt64;
  ARG7: Pointer); cdecl; {$IFDEF KAVENDIL_LINK_FILE}external{$ELSE}external KavendilLibrary{$ENDIF} name 'XT48IF_PUGHCAPM';
{ The heat capacity less 0.00813433 kJ/(mol K). N is not read. }
procedure XT48IF_PUGHCAPMCV(X: PDouble; N: PInt64; Y: PDouble; ARG4: Pointer; IDX: PInt64; IOUT: PInt64;
  ARG7: Pointer); cdecl; {$IFDEF KAVENDIL_LINK_FILE}external{$ELSE}external KavendilLibrary{$ENDIF} name 'XT48IF_PUGHCAPMCV';
{ Viscosity, Pa s, over the first N^ components. }
procedure XT48IF_PUGVISC(X: PDouble; N: PInt64; Y: PDouble; ARG4: Pointer; IDX: PInt64; IOUT: PInt64;
  ARG7: Pointer); cdecl; {$IFDEF KAVENDIL_LINK_FILE}external{$ELSE}external KavendilLibrary{$ENDIF} name 'XT48IF_PUGVISC';

type
  TKavendilRoutine = (krMolarMass, krEnthalpy, krCp, krCv, krViscosity);
  TKavendilValues = array of Double;

{ Mean molar mass of z = (z_N2, z_O2), g/mol. }
function KavendilMolarMass(const z: array of Double): Double;
{ Molar heat capacity at constant pressure, kJ/(mol K), at T in K. }
function KavendilCp(T: Double; const z: array of Double): Double; overload;
function KavendilCp(const T: array of Double; const z: array of Double): TKavendilValues; overload;
{ Cp less 0.00813433 kJ/(mol K), the constant-volume export. }
function KavendilCv(T: Double; const z: array of Double): Double; overload;
function KavendilCv(const T: array of Double; const z: array of Double): TKavendilValues; overload;
{ Molar enthalpy relative to 273.15 K, kJ/mol, over the first Count components (0 to 2). }
function KavendilEnthalpy(T: Double; const z: array of Double; Count: Int64 = 2): Double; overload;
function KavendilEnthalpy(const T: array of Double; const z: array of Double; Count: Int64 = 2): TKavendilValues; overload;
{ Viscosity, Pa s, over the first Count components (0 to 2); a liquid-phase correlation. }
function KavendilViscosity(T: Double; const z: array of Double; Count: Int64 = 2): Double; overload;
function KavendilViscosity(const T: array of Double; const z: array of Double; Count: Int64 = 2): TKavendilValues; overload;

{ One routine with the host's own vectors and 1-based positions, after
  checking that every cell it reads lies in X, the result cell in Y and,
  where it is read, the count in 0 to 2. IDX(2) of a state routine names a
  cell that is never read: any value goes. }
procedure KavendilCall(Routine: TKavendilRoutine; const X: array of Double; N: Int64; var Y: array of Double;
  const IDX: array of Int64; IOUT: Int64);

implementation

type
{$IFDEF FPC}
  TExceptionMask = TFPUExceptionMask;
{$ELSE}
  TExceptionMask = TArithmeticExceptionMask; { Delphi XE2 and later }
{$ENDIF}

procedure Invoke(Routine: TKavendilRoutine; X: PDouble; N: Int64; Y: PDouble; IDX: PInt64; IOUT: Int64);
var
  Saved: TExceptionMask;
begin
  Saved := SetExceptionMask([exInvalidOp, exDenormalized, exZeroDivide, exOverflow, exUnderflow, exPrecision]);
  try
    case Routine of
      krMolarMass: XT48IF_PUAVMOLW(X, @N, Y, nil, IDX, @IOUT, nil);
      krEnthalpy: XT48IF_PUGENTHM(X, @N, Y, nil, IDX, @IOUT, nil);
      krCp: XT48IF_PUGHCAPM(X, @N, Y, nil, IDX, @IOUT, nil);
      krCv: XT48IF_PUGHCAPMCV(X, @N, Y, nil, IDX, @IOUT, nil);
      krViscosity: XT48IF_PUGVISC(X, @N, Y, nil, IDX, @IOUT, nil);
    end;
  finally
    { Drop the flags the call raised, so that unmasking does not fire them. }
    ClearExceptions(False);
    SetExceptionMask(Saved);
  end;
end;

procedure CheckComposition(const z: array of Double);
begin
  if Length(z) <> 2 then
    raise EArgumentException.CreateFmt('z: two mole fractions (z_N2, z_O2) expected, got %d', [Length(z)]);
end;

procedure CheckCount(Count: Int64; const Name: string);
begin
  if (Count < 0) or (Count > 2) then
    raise ERangeError.CreateFmt('%s = %d lies outside 0 to 2 (the number of components)', [Name, Count]);
end;

{ Cells Position .. Position + Cells - 1 (1-based) lie in 1 .. Len. }
procedure CheckInside(Len: Int64; Position, Cells: Int64; const Name, Vector: string);
begin
  if (Position < 1) or (Position > Len - (Cells - 1)) then
    raise ERangeError.CreateFmt('%s = %d: %d cell(s) from there lie outside %s (positions 1 to %d)',
      [Name, Position, Cells, Vector, Len]);
end;

function State(Routine: TKavendilRoutine; const T: array of Double; const z: array of Double;
  Count: Int64): TKavendilValues;
var
  X: array[0..3] of Double;
  IDX: array[0..2] of Int64;
  Y: Double;
  i: Integer;
begin
  CheckComposition(z);
  CheckCount(Count, 'Count');
  { X = (T, second state input, z1, z2); the result to Y(1). }
  X[1] := 0.0;
  X[2] := z[0];
  X[3] := z[1];
  IDX[0] := 1;
  IDX[1] := 2;
  IDX[2] := 3;
  Result := nil;
  SetLength(Result, Length(T));
  for i := 0 to High(T) do
  begin
    X[0] := T[i];
    Invoke(Routine, @X[0], Count, @Y, @IDX[0], 1);
    Result[i] := Y;
  end;
end;

function KavendilMolarMass(const z: array of Double): Double;
var
  X: array[0..1] of Double;
  Position: Int64;
begin
  CheckComposition(z);
  X[0] := z[0];
  X[1] := z[1];
  Position := 1;
  Invoke(krMolarMass, @X[0], 2, @Result, @Position, 1);
end;

function KavendilCp(T: Double; const z: array of Double): Double;
begin
  Result := State(krCp, [T], z, 2)[0];
end;

function KavendilCp(const T: array of Double; const z: array of Double): TKavendilValues;
begin
  Result := State(krCp, T, z, 2);
end;

function KavendilCv(T: Double; const z: array of Double): Double;
begin
  Result := State(krCv, [T], z, 2)[0];
end;

function KavendilCv(const T: array of Double; const z: array of Double): TKavendilValues;
begin
  Result := State(krCv, T, z, 2);
end;

function KavendilEnthalpy(T: Double; const z: array of Double; Count: Int64): Double;
begin
  Result := State(krEnthalpy, [T], z, Count)[0];
end;

function KavendilEnthalpy(const T: array of Double; const z: array of Double; Count: Int64): TKavendilValues;
begin
  Result := State(krEnthalpy, T, z, Count);
end;

function KavendilViscosity(T: Double; const z: array of Double; Count: Int64): Double;
begin
  Result := State(krViscosity, [T], z, Count)[0];
end;

function KavendilViscosity(const T: array of Double; const z: array of Double; Count: Int64): TKavendilValues;
begin
  Result := State(krViscosity, T, z, Count);
end;

procedure KavendilCall(Routine: TKavendilRoutine; const X: array of Double; N: Int64; var Y: array of Double;
  const IDX: array of Int64; IOUT: Int64);
var
  StateLayout, ReadsCount: Boolean;
  Fractions: Int64;
begin
  StateLayout := Routine <> krMolarMass;
  ReadsCount := Routine in [krEnthalpy, krViscosity];
  if StateLayout and (Length(IDX) < 3) then
    raise EArgumentException.CreateFmt('IDX: the state routines read 3 positions, got %d', [Length(IDX)]);
  if Length(IDX) < 1 then
    raise EArgumentException.Create('IDX: the molar mass reads 1 position, got none');
  if ReadsCount then
    CheckCount(N, 'N');
  { A count of 0 reads no fraction; its position must still name a cell. }
  Fractions := 2;
  if ReadsCount then
    Fractions := Max(N, 1);
  if StateLayout then
  begin
    CheckInside(Length(X), IDX[0], 1, 'IDX(1)', 'X');
    CheckInside(Length(X), IDX[2], Fractions, 'IDX(3)', 'X');
  end
  else
    CheckInside(Length(X), IDX[0], Fractions, 'IDX(1)', 'X');
  CheckInside(Length(Y), IOUT, 1, 'IOUT', 'Y');
  Invoke(Routine, @X[0], N, @Y[0], @IDX[0], IOUT);
end;

end.
