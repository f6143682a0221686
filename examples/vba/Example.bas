Attribute VB_Name = "KavendilExample"
' An Excel workbook's VBA module that uses kavendil.bas: a macro that writes
' a table of air's properties into the active sheet. See README.md beside
' this file for the steps. Needs 64-bit Office and kavendil.dll.
Option Explicit

' Loads kavendil.dll from the workbook's folder when the workbook opens.
' (Put this line in ThisWorkbook's Workbook_Open instead, if you prefer.)
Public Sub Auto_Open()
    If Not KavendilUseFolder() Then
        MsgBox "kavendil.dll was not found in " & ThisWorkbook.Path, vbExclamation
    End If
End Sub

' Writes T, cp, cv, H of air (0.79 N2, 0.21 O2) from 250 K to 1000 K.
Public Sub KavendilTable()
    Const Z1 As Double = 0.79
    Const Z2 As Double = 0.21
    Dim Sheet As Worksheet
    Dim Row As Long
    Dim T As Double
    Set Sheet = ActiveSheet
    Sheet.Range("A1:D1").Value = Array("T [K]", "cp [kJ/(mol K)]", "cv [kJ/(mol K)]", "H [kJ/mol]")
    Row = 2
    For T = 250# To 1000# Step 50#
        Sheet.Cells(Row, 1).Value = T
        Sheet.Cells(Row, 2).Value = KAVENDIL_CP(T, Z1, Z2)
        Sheet.Cells(Row, 3).Value = KAVENDIL_CV(T, Z1, Z2)
        Sheet.Cells(Row, 4).Value = KAVENDIL_ENTHALPY(T, Z1, Z2)
        Row = Row + 1
    Next T
    Sheet.Cells(Row + 1, 1).Value = "M [g/mol]"
    Sheet.Cells(Row + 1, 2).Value = KAVENDIL_MOLAR_MASS(Z1, Z2)
End Sub
