// A .NET host of the kavendil module through bindings/dotnet/Kavendil.cs
// (installed as share/kavendil/dotnet/). On Windows, with kavendil.dll beside
// the program:
//   csc Example.cs Kavendil.cs
// Under Mono on Linux, with Kavendil.dll.config copied beside it as
// Example.exe.config (or KAVENDIL_MODULE naming the module):
//   mcs Example.cs Kavendil.cs && mono Example.exe
using System;
using Kavendil;

static class Example
{
    static int Main()
    {
        double[] air = { 0.79, 0.21 };
        Console.WriteLine("M = {0:F6} g/mol", Mixture.MolarMass(air));

        double[] T = { 250.0, 300.0, 400.0, 600.0 };
        double[] cp = Mixture.Cp(T, air);
        double[] h = Mixture.Enthalpy(T, air);
        for (int i = 0; i < T.Length; ++i)
            Console.WriteLine("T = {0,6:F1} K: cp = {1:F8} kJ/(mol K), H = {2,11:F6} kJ/mol", T[i], cp[i], h[i]);

        // The viscosity correlation is a liquid-phase one: pure nitrogen at 77 K.
        Console.WriteLine("mu(N2, 77 K) = {0:E4} Pa s", Mixture.Viscosity(77.0, new[] { 1.0, 0.0 }, 1));

        // Bad input is refused before the module is called.
        try
        {
            Mixture.Enthalpy(300.0, air, 3);
        }
        catch (ArgumentOutOfRangeException e)
        {
            Console.WriteLine("refused: {0}", e.ParamName);
        }
        return 0;
    }
}
