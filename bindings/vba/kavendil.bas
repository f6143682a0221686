Attribute VB_Name = "kavendil"
' kavendil - properties of a nitrogen-oxygen gas mixture, for Excel.
'
' Declarations of the five routines of kavendil.dll for 64-bit Office (VBA7),
' and worksheet functions built on them. Import this file into a workbook's
' VBA project (File > Import File), keep kavendil.dll where Windows finds it
' (the folder of the workbook after KavendilUseFolder, a folder on PATH, or
' the full path written into the Lib clauses) and use, in a cell:
'
'   =KAVENDIL_MOLAR_MASS(0.79; 0.21)            g/mol
'   =KAVENDIL_CP(300; 0.79; 0.21)               kJ/(mol K)
'   =KAVENDIL_CV(300; 0.79; 0.21)               kJ/(mol K), cp less 0.00813433
'   =KAVENDIL_ENTHALPY(400; 0.79; 0.21)         kJ/mol relative to 273.15 K
'   =KAVENDIL_VISCOSITY(77; 1; 0; 1)            Pa s (a liquid-phase correlation)
'
' (Argument separator as your locale writes it: ";" or ",".)
'
' This module has not been run here: the project builds and tests on Linux,
' where there is no Office. What is checked there is that the declarations
' below match include/kavendil.h: the same five names and seven arguments
' each. The DLL is 64-bit only, so 32-bit Office cannot load it.
'
' The calling convention: every argument is an address. VBA passes ByRef
' arguments by address, so a host vector goes in as its first element,
' X(1), and a 64-bit integer as a LongLong variable. ARG4 and ARG7 are never
' referenced by the DLL: they are declared ByVal LongPtr and passed as 0,
' a null pointer. Positions are 1-based, as in VBA arrays declared (1 To n).
' Nothing is checked by the DLL: positions must lie inside the arrays
' (including the oxygen fraction right after the nitrogen fraction) and the
' count between 0 and 2, or Excel may crash.
Option Explicit

' The five exports. X: host input vector; N: component count; Y: host
' output vector (only Y(IOUT) is written); IDX: positions of the inputs in X
' (molar mass: IDX(1) = first mole fraction; the others: IDX(1) = T in K,
' IDX(2) = second state input, never read, IDX(3) = first mole fraction).
Public Declare PtrSafe Sub XT48IF_PUAVMOLW Lib "kavendil.dll" (ByRef X As Double, ByRef N As LongLong, ByRef Y As Double, ByVal ARG4 As LongPtr, ByRef IDX As LongLong, ByRef IOUT As LongLong, ByVal ARG7 As LongPtr)
Public Declare PtrSafe Sub XT48IF_PUGENTHM Lib "kavendil.dll" (ByRef X As Double, ByRef N As LongLong, ByRef Y As Double, ByVal ARG4 As LongPtr, ByRef IDX As LongLong, ByRef IOUT As LongLong, ByVal ARG7 As LongPtr)
Public Declare PtrSafe Sub XT48IF_PUGHCAPM Lib "kavendil.dll" (ByRef X As Double, ByRef N As LongLong, ByRef Y As Double, ByVal ARG4 As LongPtr, ByRef IDX As LongLong, ByRef IOUT As LongLong, ByVal ARG7 As LongPtr)
Public Declare PtrSafe Sub XT48IF_PUGHCAPMCV Lib "kavendil.dll" (ByRef X As Double, ByRef N As LongLong, ByRef Y As Double, ByVal ARG4 As LongPtr, ByRef IDX As LongLong, ByRef IOUT As LongLong, ByVal ARG7 As LongPtr)
Public Declare PtrSafe Sub XT48IF_PUGVISC Lib "kavendil.dll" (ByRef X As Double, ByRef N As LongLong, ByRef Y As Double, ByVal ARG4 As LongPtr, ByRef IDX As LongLong, ByRef IOUT As LongLong, ByVal ARG7 As LongPtr)

' Loading the DLL once by its full path makes the Lib "kavendil.dll"
' clauses above find it, wherever it lies.
Private Declare PtrSafe Function LoadLibraryW Lib "kernel32" (ByVal lpLibFileName As LongPtr) As LongPtr

' Loads kavendil.dll from a folder (default: the folder of this workbook).
' Returns True when it is loaded. Call it once, e.g. from Workbook_Open.
Public Function KavendilUseFolder(Optional ByVal Folder As String = "") As Boolean
    If Folder = "" Then Folder = ThisWorkbook.Path
    KavendilUseFolder = LoadLibraryW(StrPtr(Folder & "\kavendil.dll")) <> 0
End Function

' Host vectors of the worksheet functions: X = (T, second state input, z1,
' z2); the result goes to Y(1).
Private Function StateCall(ByVal Routine As Integer, ByVal T As Double, ByVal Z1 As Double, _
                           ByVal Z2 As Double, ByVal Count As LongLong) As Double
    Dim X(1 To 4) As Double
    Dim Y(1 To 1) As Double
    Dim IDX(1 To 3) As LongLong
    Dim IOUT As LongLong
    X(1) = T: X(2) = 0#: X(3) = Z1: X(4) = Z2
    IDX(1) = 1: IDX(2) = 2: IDX(3) = 3
    IOUT = 1
    Select Case Routine
        Case 2: XT48IF_PUGENTHM X(1), Count, Y(1), 0, IDX(1), IOUT, 0
        Case 3: XT48IF_PUGHCAPM X(1), Count, Y(1), 0, IDX(1), IOUT, 0
        Case 4: XT48IF_PUGHCAPMCV X(1), Count, Y(1), 0, IDX(1), IOUT, 0
        Case 5: XT48IF_PUGVISC X(1), Count, Y(1), 0, IDX(1), IOUT, 0
    End Select
    StateCall = Y(1)
End Function

' Mean molar mass of the mixture, g/mol.
Public Function KAVENDIL_MOLAR_MASS(ByVal Z1 As Double, ByVal Z2 As Double) As Double
    Dim X(1 To 2) As Double
    Dim Y(1 To 1) As Double
    Dim IDX(1 To 1) As LongLong
    Dim N As LongLong
    Dim IOUT As LongLong
    X(1) = Z1: X(2) = Z2
    IDX(1) = 1
    N = 2
    IOUT = 1
    XT48IF_PUAVMOLW X(1), N, Y(1), 0, IDX(1), IOUT, 0
    KAVENDIL_MOLAR_MASS = Y(1)
End Function

' Molar heat capacity at constant pressure, kJ/(mol K), T in K.
Public Function KAVENDIL_CP(ByVal T As Double, ByVal Z1 As Double, ByVal Z2 As Double) As Double
    KAVENDIL_CP = StateCall(3, T, Z1, Z2, 2)
End Function

' The heat capacity less 0.00813433 kJ/(mol K), T in K.
Public Function KAVENDIL_CV(ByVal T As Double, ByVal Z1 As Double, ByVal Z2 As Double) As Double
    KAVENDIL_CV = StateCall(4, T, Z1, Z2, 2)
End Function

' Molar enthalpy relative to 273.15 K, kJ/mol, over the first Count
' components (0 to 2; default 2).
Public Function KAVENDIL_ENTHALPY(ByVal T As Double, ByVal Z1 As Double, ByVal Z2 As Double, _
                                  Optional ByVal Count As Long = 2) As Double
    KAVENDIL_ENTHALPY = StateCall(2, T, Z1, Z2, CLngLng(Count))
End Function

' Viscosity, Pa s, over the first Count components (0 to 2; default 2).
' A liquid-phase correlation: about 63 K to 90 K for nitrogen, 55 K to 90 K
' for oxygen; far off in the gas.
Public Function KAVENDIL_VISCOSITY(ByVal T As Double, ByVal Z1 As Double, ByVal Z2 As Double, _
                                   Optional ByVal Count As Long = 2) As Double
    KAVENDIL_VISCOSITY = StateCall(5, T, Z1, Z2, CLngLng(Count))
End Function
