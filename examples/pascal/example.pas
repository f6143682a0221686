{ A Pascal host of the kavendil module through bindings/pascal/kavendil.pas
  (installed as share/kavendil/pascal/).
    Free Pascal on Linux:
      fpc -FU. -Fu/opt/kavendil/share/kavendil/pascal -Fo/opt/kavendil/lib \
          -k-rpath=/opt/kavendil/lib example.pas
    (-FU. writes the compiled unit into the current folder, not into the
    installed tree.)
    Delphi or Free Pascal on Windows: add kavendil.pas to the project and
    keep kavendil.dll beside the program. }
program example;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}
{$APPTYPE CONSOLE}

uses
  SysUtils, kavendil;

const
  Air: array[0..1] of Double = (0.79, 0.21);
  Temperatures: array[0..3] of Double = (250.0, 300.0, 400.0, 600.0);

var
  Cp, H: TKavendilValues;
  i: Integer;
begin
  WriteLn(Format('M = %.6f g/mol', [KavendilMolarMass(Air)]));
  Cp := KavendilCp(Temperatures, Air);
  H := KavendilEnthalpy(Temperatures, Air);
  for i := 0 to High(Temperatures) do
    WriteLn(Format('T = %6.1f K: cp = %.8f kJ/(mol K), H = %10.6f kJ/mol', [Temperatures[i], Cp[i], H[i]]));
  { The viscosity correlation is a liquid-phase one: pure nitrogen at 77 K. }
  WriteLn(Format('mu(N2, 77 K) = %.4e Pa s', [KavendilViscosity(77.0, [1.0, 0.0], 1)]));
  { Bad input is refused before the module is called. }
  try
    KavendilEnthalpy(300.0, Air, 3);
  except
    on E: ERangeError do
      WriteLn('refused: ', E.Message);
  end;
end.
