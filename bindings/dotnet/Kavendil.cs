// Kavendil.cs - properties of a nitrogen-oxygen gas mixture, for .NET.
//
// P/Invoke declarations of the five routines of the kavendil module
// (kavendil.dll on Windows, kavendil.so on Linux) and a checked static class
// over them. One C# source, C# 7.3 at most, for .NET Framework 4.x, current
// .NET and Mono: add it to the host's project (csc, msbuild or mcs) and keep
// the module where the host finds it.
//
//   Kavendil.Mixture.Cp(new[] { 300.0, 400.0 }, new[] { 0.79, 0.21 })   kJ/(mol K)
//   Kavendil.Mixture.Viscosity(77.0, new[] { 1.0, 0.0 }, 1)              Pa s
//
// Finding the module. The declarations name the library "kavendil"; the
// runtime looks for kavendil.dll (Windows) or kavendil.so (Linux, Mono and
// .NET) beside the host's assembly, then on the system's search path (PATH,
// LD_LIBRARY_PATH). To use a module anywhere else, load it once by its full
// path before the first call: Kavendil.Module.Load(path), or set the
// environment variable KAVENDIL_MODULE, which the checked class loads on its
// first call. A module loaded by its path is the one the declarations bind
// to, because the system loader matches "kavendil.dll" / "kavendil.so" with
// the module already in the process. This works the same in every runtime,
// with no configuration file named after the host's assembly (a Mono
// dllmap) and no resolver that .NET Framework lacks.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace Kavendil
{
    /// <summary>The five exports, declared exactly: every argument an
    /// address, 64-bit positions, the C calling convention. Nothing is
    /// checked: positions must lie inside the arrays (including the oxygen
    /// fraction right after the nitrogen fraction) and the count between 0
    /// and 2, or the process may crash. <see cref="Mixture"/> checks them.
    /// </summary>
    /// <remarks>
    /// X: host input vector. N: component count (read only by PUGENTHM and
    /// PUGVISC). Y: host output vector; only Y(IOUT) is written. ARG4, ARG7:
    /// never referenced, pass IntPtr.Zero. IDX: 1-based positions in X; for
    /// PUAVMOLW IDX(1) = first mole fraction, for the others IDX(1) = T in K,
    /// IDX(2) = second state input (never read), IDX(3) = first mole fraction.
    /// IOUT: 1-based position in Y of the result.
    /// </remarks>
    public static class NativeMethods
    {
        public const string Library = "kavendil";

        /// <summary>Mean molar mass, g/mol. Reads X(IDX(1)) and X(IDX(1)+1).</summary>
        [DllImport(Library, EntryPoint = "XT48IF_PUAVMOLW", CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern void XT48IF_PUAVMOLW(
            [In] double[] X, ref long N, [In, Out] double[] Y, IntPtr ARG4, [In] long[] IDX, ref long IOUT, IntPtr ARG7);

        /// <summary>Molar enthalpy relative to 273.15 K, kJ/mol, over the first N components.</summary>
        [DllImport(Library, EntryPoint = "XT48IF_PUGENTHM", CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern void XT48IF_PUGENTHM(
            [In] double[] X, ref long N, [In, Out] double[] Y, IntPtr ARG4, [In] long[] IDX, ref long IOUT, IntPtr ARG7);

        /// <summary>Molar heat capacity at constant pressure, kJ/(mol K). N is not read.</summary>
        [DllImport(Library, EntryPoint = "XT48IF_PUGHCAPM", CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern void XT48IF_PUGHCAPM(
            [In] double[] X, ref long N, [In, Out] double[] Y, IntPtr ARG4, [In] long[] IDX, ref long IOUT, IntPtr ARG7);

        /// <summary>The heat capacity less 0.00813433 kJ/(mol K). N is not read.</summary>
        [DllImport(Library, EntryPoint = "XT48IF_PUGHCAPMCV", CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern void XT48IF_PUGHCAPMCV(
            [In] double[] X, ref long N, [In, Out] double[] Y, IntPtr ARG4, [In] long[] IDX, ref long IOUT, IntPtr ARG7);

        /// <summary>Viscosity, Pa s, over the first N components.</summary>
        [DllImport(Library, EntryPoint = "XT48IF_PUGVISC", CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern void XT48IF_PUGVISC(
            [In] double[] X, ref long N, [In, Out] double[] Y, IntPtr ARG4, [In] long[] IDX, ref long IOUT, IntPtr ARG7);
    }

    /// <summary>Loads the module by its full path, so that the declarations
    /// bind to it.</summary>
    public static class Module
    {
        static readonly object gate = new object();
        static string loadedPath;

        /// <summary>The path given to <see cref="Load"/> (or taken from
        /// KAVENDIL_MODULE), or null when the runtime's own search finds the module.</summary>
        public static string LoadedPath
        {
            get { lock (gate) { return loadedPath; } }
        }

        /// <summary>Loads the module at <paramref name="path"/>; call it before
        /// the first call of an export. Throws DllNotFoundException when the
        /// system loader refuses it.</summary>
        public static void Load(string path)
        {
            if (path == null) throw new ArgumentNullException("path");
            if (path.Length == 0) throw new ArgumentException("the module's path is empty", "path");
            string full = System.IO.Path.GetFullPath(path);
            lock (gate)
            {
                IntPtr handle;
                string error;
                if (Environment.OSVersion.Platform == PlatformID.Win32NT)
                {
                    handle = LoadLibraryW(full);
                    error = "LoadLibrary error " + Marshal.GetLastWin32Error();
                }
                else
                {
                    handle = dlopen(full, RtldNow | RtldGlobal);
                    error = handle == IntPtr.Zero ? Marshal.PtrToStringAnsi(dlerror()) : null;
                }
                if (handle == IntPtr.Zero)
                    throw new DllNotFoundException("cannot load the kavendil module " + full + ": " + error);
                loadedPath = full;
            }
        }

        /// <summary>Loads the module named by KAVENDIL_MODULE once, if set.
        /// Other threads wait until it is loaded: none may reach an export
        /// before. A failed load is tried again at the next call.</summary>
        internal static void LoadFromEnvironmentOnce()
        {
            if (environmentChecked) return;
            lock (gate)
            {
                if (environmentChecked) return;
                string path = Environment.GetEnvironmentVariable("KAVENDIL_MODULE");
                if (!string.IsNullOrEmpty(path)) Load(path);
                environmentChecked = true;
            }
        }

        static volatile bool environmentChecked;
        const int RtldNow = 2, RtldGlobal = 0x100;

        [DllImport("kernel32", CharSet = CharSet.Unicode, SetLastError = true)]
        static extern IntPtr LoadLibraryW(string path);

        [DllImport("libdl.so.2", CallingConvention = CallingConvention.Cdecl)]
        static extern IntPtr dlopen(string path, int flags);

        [DllImport("libdl.so.2", CallingConvention = CallingConvention.Cdecl)]
        static extern IntPtr dlerror();
    }

    /// <summary>The five exports, for <see cref="Mixture.Call"/>.</summary>
    public enum Routine
    {
        MolarMass,   // XT48IF_PUAVMOLW, IDX(1) = first mole fraction
        Enthalpy,    // XT48IF_PUGENTHM, reads the count
        Cp,          // XT48IF_PUGHCAPM
        Cv,          // XT48IF_PUGHCAPMCV
        Viscosity,   // XT48IF_PUGVISC, reads the count
    }

    /// <summary>Properties of the mixture z = { z_N2, z_O2 } at temperatures
    /// T in kelvin, one result per temperature. Every argument is checked
    /// first: null arrays, a composition that is not two fractions, a count
    /// outside 0 to 2 and positions outside the arrays are refused with an
    /// ArgumentException naming the argument. Temperatures and fractions are
    /// not: NaN and infinities go through by IEEE 754 rules, as in the module.
    /// </summary>
    public static class Mixture
    {
        /// <summary>Mean molar mass, g/mol.</summary>
        public static double MolarMass(double[] z)
        {
            double[] X = Composition(z);
            double[] Y = new double[1];
            Invoke(Routine.MolarMass, X, 2, Y, new long[] { 1 }, 1);
            return Y[0];
        }

        /// <summary>Molar heat capacity at constant pressure, kJ/(mol K).</summary>
        public static double[] Cp(double[] T, double[] z) { return State(Routine.Cp, T, z, 2); }
        public static double Cp(double T, double[] z) { return State(Routine.Cp, new[] { T }, z, 2)[0]; }

        /// <summary>Cp less 0.00813433 kJ/(mol K), the constant-volume export.</summary>
        public static double[] Cv(double[] T, double[] z) { return State(Routine.Cv, T, z, 2); }
        public static double Cv(double T, double[] z) { return State(Routine.Cv, new[] { T }, z, 2)[0]; }

        /// <summary>Molar enthalpy relative to 273.15 K, kJ/mol, over the first
        /// <paramref name="count"/> components (0 to 2).</summary>
        public static double[] Enthalpy(double[] T, double[] z, long count = 2) { return State(Routine.Enthalpy, T, z, count); }
        public static double Enthalpy(double T, double[] z, long count = 2) { return State(Routine.Enthalpy, new[] { T }, z, count)[0]; }

        /// <summary>Viscosity, Pa s, over the first <paramref name="count"/>
        /// components (0 to 2). A liquid-phase correlation (about 55 K to 90 K).</summary>
        public static double[] Viscosity(double[] T, double[] z, long count = 2) { return State(Routine.Viscosity, T, z, count); }
        public static double Viscosity(double T, double[] z, long count = 2) { return State(Routine.Viscosity, new[] { T }, z, count)[0]; }

        /// <summary>One export with the host's own vectors and 1-based
        /// positions, after checking that every cell it reads lies in X, the
        /// result cell in Y and, where it is read, the count in 0 to 2.
        /// IDX(2) of the state layout names a cell that is never read: any
        /// value goes.</summary>
        public static void Call(Routine routine, double[] X, long N, double[] Y, long[] IDX, long IOUT)
        {
            if (X == null) throw new ArgumentNullException("X");
            if (Y == null) throw new ArgumentNullException("Y");
            if (IDX == null) throw new ArgumentNullException("IDX");
            if (routine < Routine.MolarMass || routine > Routine.Viscosity)
                throw new ArgumentOutOfRangeException("routine", routine, "not one of the five exports");
            bool state = routine != Routine.MolarMass;
            bool readsCount = routine == Routine.Enthalpy || routine == Routine.Viscosity;
            if (IDX.Length < (state ? 3 : 1))
                throw new ArgumentException(routine + " reads " + (state ? 3 : 1) + " positions, IDX holds " + IDX.Length, "IDX");
            if (readsCount && (N < 0 || N > 2))
                throw new ArgumentOutOfRangeException("N", N, "the component count lies in 0 to 2");
            // A count of 0 reads no fraction; its position must still name a cell.
            long fractions = readsCount ? Math.Max(N, 1) : 2;
            if (state) Inside(X.Length, IDX[0], 1, "IDX", "IDX(1), the temperature");
            Inside(X.Length, IDX[state ? 2 : 0], fractions, "IDX", state ? "IDX(3), the mole fractions" : "IDX(1), the mole fractions");
            Inside(Y.Length, IOUT, 1, "IOUT", "IOUT, the result");
            Invoke(routine, X, N, Y, IDX, IOUT);
        }

        static double[] State(Routine routine, double[] T, double[] z, long count)
        {
            if (T == null) throw new ArgumentNullException("T");
            double[] X = Composition(z);
            if (count < 0 || count > 2)
                throw new ArgumentOutOfRangeException("count", count, "the component count lies in 0 to 2");
            // X = (z1, z2, T, second state input); the result to Y(1).
            Array.Resize(ref X, 4);
            long[] IDX = { 3, 4, 1 };
            double[] Y = new double[1];
            double[] result = new double[T.Length];
            for (int i = 0; i < T.Length; ++i)
            {
                X[2] = T[i];
                Invoke(routine, X, count, Y, IDX, 1);
                result[i] = Y[0];
            }
            return result;
        }

        static double[] Composition(double[] z)
        {
            if (z == null) throw new ArgumentNullException("z");
            if (z.Length != 2)
                throw new ArgumentException("two mole fractions { z_N2, z_O2 } expected, got " + z.Length, "z");
            return new[] { z[0], z[1] };
        }

        // Cells position .. position + cells - 1 (1-based) lie in 1 .. length.
        static void Inside(int length, long position, long cells, string argument, string what)
        {
            if (position < 1 || position > length - (cells - 1))
                throw new ArgumentOutOfRangeException(argument, position,
                    what + ": " + cells + " cell(s) from position " + position + " lie outside 1 to " + length);
        }

        static void Invoke(Routine routine, double[] X, long N, double[] Y, long[] IDX, long IOUT)
        {
            Module.LoadFromEnvironmentOnce();
            try
            {
                InvokeLoaded(routine, X, N, Y, IDX, IOUT);
            }
            catch (DllNotFoundException e)
            {
                throw new DllNotFoundException(
                    "the kavendil module was not found: put kavendil.dll (kavendil.so) beside the program or on the "
                    + "system's search path, set KAVENDIL_MODULE to its path or call Kavendil.Module.Load(path); "
                    + "under Mono, copy Kavendil.dll.config beside the assembly holding Kavendil.cs, named "
                    + "<assembly>.config", e);
            }
        }

        // Apart from Invoke, and never inlined into it: a runtime may bind the
        // declarations when it compiles the method that calls them, which must
        // come after the module named by KAVENDIL_MODULE is loaded.
        [MethodImpl(MethodImplOptions.NoInlining)]
        static void InvokeLoaded(Routine routine, double[] X, long N, double[] Y, long[] IDX, long IOUT)
        {
            switch (routine)
            {
                case Routine.MolarMass: NativeMethods.XT48IF_PUAVMOLW(X, ref N, Y, IntPtr.Zero, IDX, ref IOUT, IntPtr.Zero); break;
                case Routine.Enthalpy: NativeMethods.XT48IF_PUGENTHM(X, ref N, Y, IntPtr.Zero, IDX, ref IOUT, IntPtr.Zero); break;
                case Routine.Cp: NativeMethods.XT48IF_PUGHCAPM(X, ref N, Y, IntPtr.Zero, IDX, ref IOUT, IntPtr.Zero); break;
                case Routine.Cv: NativeMethods.XT48IF_PUGHCAPMCV(X, ref N, Y, IntPtr.Zero, IDX, ref IOUT, IntPtr.Zero); break;
                case Routine.Viscosity: NativeMethods.XT48IF_PUGVISC(X, ref N, Y, IntPtr.Zero, IDX, ref IOUT, IntPtr.Zero); break;
            }
        }
    }
}
