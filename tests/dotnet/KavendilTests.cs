// Tests of bindings/dotnet/Kavendil.cs against the built module, run by
// CTest under Mono with KAVENDIL_MODULE naming the module. Expected values are
// the ones the correlations give exactly (28.013 for nitrogen, 0 at the
// stored reference temperature, 0.001 where the viscosity's exponent is 0);
// bad inputs are a table of calls and the exception each must raise.
using System;
using System.Collections.Generic;
using Kavendil;

static class KavendilTests
{
    static int passed, failed;

    static void Check(string what, bool ok, string detail)
    {
        if (ok) { ++passed; return; }
        ++failed;
        Console.WriteLine("FAILED " + what + ": " + detail);
    }

    static string Bits(double v) { return v.ToString("R") + " (0x" + BitConverter.DoubleToInt64Bits(v).ToString("x16") + ")"; }

    static void Same(string what, double got, double expected)
    {
        Check(what, BitConverter.DoubleToInt64Bits(got) == BitConverter.DoubleToInt64Bits(expected),
              "got " + Bits(got) + ", expected " + Bits(expected));
    }

    struct Exact
    {
        public string What;
        public Func<double> Got;
        public double Expected;
        public Exact(string what, Func<double> got, double expected) { What = what; Got = got; Expected = expected; }
    }

    struct Refusal
    {
        public string What;
        public Action Call;
        public Type Exception;
        public string Argument;
        public Refusal(string what, Action call, Type exception, string argument)
        {
            What = what; Call = call; Exception = exception; Argument = argument;
        }
    }

    static readonly double[] Air = { 0.79, 0.21 };
    static readonly double[] Nitrogen = { 1.0, 0.0 };
    static readonly double[] Oxygen = { 0.0, 1.0 };
    const double ReferenceT = 273.1499938964844; // 273.15f widened
    const double NitrogenT0 = 46.13999938964844; // 46.14f widened

    static void ExactValues()
    {
        var rows = new List<Exact>
        {
            new Exact("molar mass of nitrogen", () => Mixture.MolarMass(Nitrogen), 28.013),
            new Exact("molar mass of oxygen", () => Mixture.MolarMass(Oxygen), 31.999),
            new Exact("molar mass of nothing", () => Mixture.MolarMass(new[] { 0.0, 0.0 }), 0.0),
            new Exact("cp at 0 K, both pure", () => Mixture.Cp(0.0, new[] { 1.0, 1.0 }), 0.03115 + 0.028106),
            new Exact("cv at 0 K, both pure", () => Mixture.Cv(0.0, new[] { 1.0, 1.0 }), (0.03115 + 0.028106) - 0.00813433),
            new Exact("cv of nothing", () => Mixture.Cv(300.0, new[] { 0.0, 0.0 }), -0.00813433),
            new Exact("enthalpy at the reference", () => Mixture.Enthalpy(ReferenceT, Air), 0.0),
            new Exact("enthalpy, count 0", () => Mixture.Enthalpy(400.0, Air, 0), 0.0),
            new Exact("viscosity of nitrogen at T0", () => Mixture.Viscosity(NitrogenT0, Nitrogen, 1), 0.001),
            new Exact("viscosity of oxygen at T0", () => Mixture.Viscosity(51.5, Oxygen), 0.001),
            new Exact("viscosity, count 0", () => Mixture.Viscosity(77.0, Air, 0), 0.0),
            new Exact("cp of NaN", () => Mixture.Cp(double.NaN, Air), double.NaN),
        };
        foreach (var row in rows) Same(row.What, row.Got(), row.Expected);
    }

    static void Arrays()
    {
        double[] T = { 200.0, ReferenceT, 300.0, double.PositiveInfinity };
        double[] h = Mixture.Enthalpy(T, Air);
        Check("one enthalpy per temperature", h.Length == T.Length, "length " + h.Length);
        for (int i = 0; i < T.Length; ++i) Same("enthalpy array element " + i, h[i], Mixture.Enthalpy(T[i], Air));
        Check("no temperatures, no results", Mixture.Cp(new double[0], Air).Length == 0, "not empty");
        double[] mu = Mixture.Viscosity(new[] { NitrogenT0, NitrogenT0 }, Nitrogen, 1);
        Same("viscosity array 0", mu[0], 0.001);
        Same("viscosity array 1", mu[1], 0.001);
        Check("the temperatures are left alone", T[1] == ReferenceT, "T changed");
    }

    // A simulator's vectors: T at 5, z at 7 and 8, result to Y(3).
    static void HostVectors()
    {
        double[] X = { 0, 0, 0, 0, NitrogenT0, 101325.0, 1.0, 0.0 };
        double[] Y = { -1, -1, -1, -1 };
        long n = 1, iout = 3;
        NativeMethods.XT48IF_PUGVISC(X, ref n, Y, IntPtr.Zero, new long[] { 5, 6, 7 }, ref iout, IntPtr.Zero);
        Same("raw viscosity into Y(3)", Y[2], 0.001);
        Same("raw call leaves Y(1)", Y[0], -1);
        Same("raw call leaves Y(4)", Y[3], -1);
        NativeMethods.XT48IF_PUAVMOLW(X, ref n, Y, IntPtr.Zero, new long[] { 7 }, ref iout, IntPtr.Zero);
        Same("raw molar mass into Y(3)", Y[2], 28.013);

        Y = new double[] { -1, -1, -1, -1 };
        Mixture.Call(Routine.Enthalpy, new[] { 0, 0, 0, 0, ReferenceT, 0, 0.79, 0.21 }, 2, Y, new long[] { 5, 6, 7 }, 4);
        Same("checked enthalpy into Y(4)", Y[3], 0.0);
        Same("checked call leaves Y(3)", Y[2], -1);
        // Count 1 reads one fraction: the last cell of X may hold it; IDX(2) is never read.
        Mixture.Call(Routine.Viscosity, new[] { NitrogenT0, 0, 1.0 }, 1, Y, new long[] { 1, 99, 3 }, 1);
        Same("checked viscosity, one fraction in the last cell", Y[0], 0.001);
    }

    static void BadInputs()
    {
        double[] X = new double[8];
        double[] Y = new double[4];
        long[] state = { 5, 6, 7 };
        var rows = new List<Refusal>
        {
            new Refusal("z null", () => Mixture.MolarMass(null), typeof(ArgumentNullException), "z"),
            new Refusal("z of one fraction", () => Mixture.MolarMass(new[] { 1.0 }), typeof(ArgumentException), "z"),
            new Refusal("z of three fractions", () => Mixture.Cp(300.0, new[] { 0.5, 0.3, 0.2 }), typeof(ArgumentException), "z"),
            new Refusal("T null", () => Mixture.Cv(null, Air), typeof(ArgumentNullException), "T"),
            new Refusal("count 3", () => Mixture.Enthalpy(300.0, Air, 3), typeof(ArgumentOutOfRangeException), "count"),
            new Refusal("count -1", () => Mixture.Viscosity(77.0, Air, -1), typeof(ArgumentOutOfRangeException), "count"),
            new Refusal("count most negative", () => Mixture.Enthalpy(new[] { 300.0 }, Air, long.MinValue), typeof(ArgumentOutOfRangeException), "count"),
            new Refusal("X null", () => Mixture.Call(Routine.Cp, null, 2, Y, state, 1), typeof(ArgumentNullException), "X"),
            new Refusal("Y null", () => Mixture.Call(Routine.Cp, X, 2, null, state, 1), typeof(ArgumentNullException), "Y"),
            new Refusal("IDX null", () => Mixture.Call(Routine.Cp, X, 2, Y, null, 1), typeof(ArgumentNullException), "IDX"),
            new Refusal("no such routine", () => Mixture.Call((Routine)7, X, 2, Y, state, 1), typeof(ArgumentOutOfRangeException), "routine"),
            new Refusal("IDX of two for a state routine", () => Mixture.Call(Routine.Enthalpy, X, 2, Y, new long[] { 5, 6 }, 1), typeof(ArgumentException), "IDX"),
            new Refusal("IDX empty for molar mass", () => Mixture.Call(Routine.MolarMass, X, 2, Y, new long[0], 1), typeof(ArgumentException), "IDX"),
            new Refusal("fraction at position 0", () => Mixture.Call(Routine.MolarMass, X, 2, Y, new long[] { 0 }, 1), typeof(ArgumentOutOfRangeException), "IDX"),
            new Refusal("oxygen past the end", () => Mixture.Call(Routine.MolarMass, X, 2, Y, new long[] { 8 }, 1), typeof(ArgumentOutOfRangeException), "IDX"),
            new Refusal("oxygen past the end, cp", () => Mixture.Call(Routine.Cp, X, 2, Y, new long[] { 5, 6, 8 }, 1), typeof(ArgumentOutOfRangeException), "IDX"),
            new Refusal("temperature past the end", () => Mixture.Call(Routine.Cv, X, 2, Y, new long[] { 9, 6, 7 }, 1), typeof(ArgumentOutOfRangeException), "IDX"),
            new Refusal("temperature at the most negative", () => Mixture.Call(Routine.Cv, X, 2, Y, new long[] { long.MinValue, 6, 7 }, 1), typeof(ArgumentOutOfRangeException), "IDX"),
            new Refusal("fraction at the largest", () => Mixture.Call(Routine.Viscosity, X, 1, Y, new long[] { 5, 6, long.MaxValue }, 1), typeof(ArgumentOutOfRangeException), "IDX"),
            new Refusal("IOUT 0", () => Mixture.Call(Routine.Cp, X, 2, Y, state, 0), typeof(ArgumentOutOfRangeException), "IOUT"),
            new Refusal("IOUT past the end", () => Mixture.Call(Routine.Cp, X, 2, Y, state, 5), typeof(ArgumentOutOfRangeException), "IOUT"),
            new Refusal("N 3 where it is read", () => Mixture.Call(Routine.Enthalpy, X, 3, Y, state, 1), typeof(ArgumentOutOfRangeException), "N"),
            new Refusal("N -1 where it is read", () => Mixture.Call(Routine.Viscosity, X, -1, Y, state, 1), typeof(ArgumentOutOfRangeException), "N"),
            new Refusal("module path null", () => Module.Load(null), typeof(ArgumentNullException), "path"),
            new Refusal("module path empty", () => Module.Load(""), typeof(ArgumentException), "path"),
            new Refusal("no module there", () => Module.Load("/nonexistent/kavendil.so"), typeof(DllNotFoundException), null),
        };
        foreach (var row in rows)
        {
            try
            {
                row.Call();
                Check(row.What, false, "no exception, expected " + row.Exception.Name);
            }
            catch (Exception e)
            {
                var argument = e as ArgumentException;
                Check(row.What, e.GetType() == row.Exception && (argument == null || argument.ParamName == row.Argument),
                      "got " + e.GetType().Name + (argument != null ? " for " + argument.ParamName : "") + ": " + e.Message);
            }
        }
        // N is not read by the three routines that ignore the count.
        Mixture.Call(Routine.Cp, X, 99, Y, state, 1);
        Check("N unchecked where not read", true, "");
    }

    // Run with no module to be found: the first call says how to provide one.
    static void WithoutModule()
    {
        try
        {
            Mixture.MolarMass(Air);
            Check("no module, no result", false, "the call returned");
        }
        catch (DllNotFoundException e)
        {
            Check("no module: the message says how to provide one", e.Message.Contains("KAVENDIL_MODULE")
                  && e.Message.Contains("Kavendil.Module.Load") && e.InnerException is DllNotFoundException, e.Message);
        }
    }

    // Run in a fresh process: many threads make the first call at once, so
    // that each must wait for the module of KAVENDIL_MODULE to be loaded.
    static void FirstCallFromManyThreads()
    {
        var threads = new System.Threading.Thread[16];
        var results = new double[threads.Length];
        var errors = new string[threads.Length];
        using (var start = new System.Threading.ManualResetEvent(false))
        {
            for (int i = 0; i < threads.Length; ++i)
            {
                int k = i;
                threads[k] = new System.Threading.Thread(() =>
                {
                    start.WaitOne();
                    try { results[k] = Mixture.MolarMass(Nitrogen); }
                    catch (Exception e) { errors[k] = e.GetType().Name + ": " + e.Message; }
                });
                threads[k].Start();
            }
            start.Set();
            foreach (var thread in threads) thread.Join();
        }
        for (int i = 0; i < threads.Length; ++i)
        {
            Check("first call on thread " + i, errors[i] == null, errors[i]);
            Same("first call on thread " + i, results[i], 28.013);
        }
    }

    static int Main(string[] args)
    {
        if (args.Length == 1 && (args[0] == "--without-module" || args[0] == "--threads"))
        {
            if (args[0] == "--threads") FirstCallFromManyThreads();
            else WithoutModule();
            Console.WriteLine(passed + " passed, " + failed + " failed");
            return failed == 0 ? 0 : 1;
        }
        string module = Environment.GetEnvironmentVariable("KAVENDIL_MODULE");
        ExactValues();
        Check("the module of KAVENDIL_MODULE is loaded", Module.LoadedPath == System.IO.Path.GetFullPath(module ?? "."),
              "loaded " + Module.LoadedPath + ", KAVENDIL_MODULE " + module);
        Arrays();
        HostVectors();
        BadInputs();
        Console.WriteLine(passed + " passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}
