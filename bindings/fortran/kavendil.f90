! kavendil - physical properties of a nitrogen-oxygen gas mixture.
!
! Explicit interfaces to the five routines of the kavendil module
! (kavendil.so on Linux, kavendil.dll on Windows). Link the host against the
! module and USE this module; every call is then checked by the compiler.
!
! All five routines take the same seven arguments, the way a Fortran host
! holds its data:
!
!   x     host input vector, real(c_double). Position 1 is x(1).
!   n     component count, integer(c_int64_t). Read by xt48if_pugenthm and
!         xt48if_pugvisc only (between 0 and 2).
!   y     host output vector, real(c_double). Only y(iout) is written.
!   arg4  never referenced: pass c_null_ptr.
!   idx   positions of the inputs in x, integer(c_int64_t):
!           xt48if_puavmolw:  idx(1) = first mole fraction
!           all the others:   idx(1) = temperature [K],
!                             idx(2) = second state input (never read),
!                             idx(3) = first mole fraction
!         The nitrogen fraction lies at the named position, oxygen right after.
!   iout  position in y that receives the result, integer(c_int64_t).
!   arg7  never referenced: pass c_null_ptr.
!
! Results: molar mass g/mol; heat capacities kJ/(mol K); enthalpy kJ/mol
! relative to 273.15 K; viscosity Pa s.
!
! Everything but arg4 and arg7 is passed by reference, as Fortran does by
! default; those two are addresses passed by value so that c_null_ptr goes
! through as a null pointer. Write real constants with the c_double kind
! (0.79_c_double): a default-kind literal is single precision.
!
! Nothing is checked: positions must lie inside the vectors, including the
! oxygen fraction right after the nitrogen fraction, and the count between
! 0 and 2. The routines keep no state and write only y(iout), so the
! interfaces are pure.
!
! Functions of values over the same calls, elemental so that they map over
! arrays (t, z_n2, z_o2 real(c_double); n integer(c_int64_t), the count the
! enthalpy and the viscosity read: 2 for the mixture):
!
!   kavendil_molar_mass(z_n2, z_o2)     kavendil_enthalpy(t, z_n2, z_o2, n)
!   kavendil_cp(t, z_n2, z_o2)          kavendil_cv(t, z_n2, z_o2)
!   kavendil_viscosity(t, z_n2, z_o2, n)
!   kavendil_all(t, z_n2, z_o2, n)      all five, a type(kavendil_properties)
!
! Each fills host vectors of its own and returns the routine's result, bit
! for bit. include/kavendil.h states what the routines compute and read.
module kavendil
  use, intrinsic :: iso_c_binding, only: c_double, c_int64_t, c_ptr, c_null_ptr
  implicit none
  private
  public :: c_double, c_int64_t, c_ptr, c_null_ptr
  public :: xt48if_puavmolw, xt48if_pugenthm, xt48if_pughcapm, xt48if_pughcapmcv, xt48if_pugvisc
  public :: kavendil_routine
  public :: kavendil_molar_mass, kavendil_enthalpy, kavendil_cp, kavendil_cv, kavendil_viscosity
  public :: kavendil_all, kavendil_properties

  ! All five properties of one state.
  type :: kavendil_properties
    real(c_double) :: molar_mass ! g/mol
    real(c_double) :: enthalpy   ! kJ/mol, relative to 273.15 K
    real(c_double) :: cp         ! kJ/(mol K)
    real(c_double) :: cv         ! kJ/(mol K)
    real(c_double) :: viscosity  ! Pa s
  end type kavendil_properties

  ! The value functions' host vectors: x = (t, unused, z_n2, z_o2), the
  ! result in y(1).
  integer(c_int64_t), parameter :: state_positions(3) = [1_c_int64_t, 2_c_int64_t, 3_c_int64_t]
  integer(c_int64_t), parameter :: composition_position(1) = [3_c_int64_t]
  integer(c_int64_t), parameter :: result_position = 1
  integer(c_int64_t), parameter :: both_components = 2

  ! The shared signature, for a host that keeps procedure pointers.
  abstract interface
    subroutine kavendil_routine(x, n, y, arg4, idx, iout, arg7) bind(c)
      import :: c_double, c_int64_t, c_ptr
      real(c_double), intent(in) :: x(*)
      integer(c_int64_t), intent(in) :: n
      real(c_double), intent(inout) :: y(*)
      type(c_ptr), value :: arg4
      integer(c_int64_t), intent(in) :: idx(*)
      integer(c_int64_t), intent(in) :: iout
      type(c_ptr), value :: arg7
    end subroutine kavendil_routine
  end interface

  interface
    ! Mean molar mass of the mixture, g/mol. Reads x(idx(1)) and x(idx(1)+1).
    pure subroutine xt48if_puavmolw(x, n, y, arg4, idx, iout, arg7) bind(c, name="XT48IF_PUAVMOLW")
      import :: c_double, c_int64_t, c_ptr
      real(c_double), intent(in) :: x(*)
      integer(c_int64_t), intent(in) :: n
      real(c_double), intent(inout) :: y(*)
      type(c_ptr), value :: arg4
      integer(c_int64_t), intent(in) :: idx(*)
      integer(c_int64_t), intent(in) :: iout
      type(c_ptr), value :: arg7
    end subroutine xt48if_puavmolw

    ! Molar enthalpy relative to 273.15 K, kJ/mol, over the first n components.
    pure subroutine xt48if_pugenthm(x, n, y, arg4, idx, iout, arg7) bind(c, name="XT48IF_PUGENTHM")
      import :: c_double, c_int64_t, c_ptr
      real(c_double), intent(in) :: x(*)
      integer(c_int64_t), intent(in) :: n
      real(c_double), intent(inout) :: y(*)
      type(c_ptr), value :: arg4
      integer(c_int64_t), intent(in) :: idx(*)
      integer(c_int64_t), intent(in) :: iout
      type(c_ptr), value :: arg7
    end subroutine xt48if_pugenthm

    ! Molar heat capacity at constant pressure, kJ/(mol K). n is not read.
    pure subroutine xt48if_pughcapm(x, n, y, arg4, idx, iout, arg7) bind(c, name="XT48IF_PUGHCAPM")
      import :: c_double, c_int64_t, c_ptr
      real(c_double), intent(in) :: x(*)
      integer(c_int64_t), intent(in) :: n
      real(c_double), intent(inout) :: y(*)
      type(c_ptr), value :: arg4
      integer(c_int64_t), intent(in) :: idx(*)
      integer(c_int64_t), intent(in) :: iout
      type(c_ptr), value :: arg7
    end subroutine xt48if_pughcapm

    ! The heat capacity less 0.00813433 kJ/(mol K). n is not read.
    pure subroutine xt48if_pughcapmcv(x, n, y, arg4, idx, iout, arg7) bind(c, name="XT48IF_PUGHCAPMCV")
      import :: c_double, c_int64_t, c_ptr
      real(c_double), intent(in) :: x(*)
      integer(c_int64_t), intent(in) :: n
      real(c_double), intent(inout) :: y(*)
      type(c_ptr), value :: arg4
      integer(c_int64_t), intent(in) :: idx(*)
      integer(c_int64_t), intent(in) :: iout
      type(c_ptr), value :: arg7
    end subroutine xt48if_pughcapmcv

    ! Viscosity, Pa s, over the first n components.
    pure subroutine xt48if_pugvisc(x, n, y, arg4, idx, iout, arg7) bind(c, name="XT48IF_PUGVISC")
      import :: c_double, c_int64_t, c_ptr
      real(c_double), intent(in) :: x(*)
      integer(c_int64_t), intent(in) :: n
      real(c_double), intent(inout) :: y(*)
      type(c_ptr), value :: arg4
      integer(c_int64_t), intent(in) :: idx(*)
      integer(c_int64_t), intent(in) :: iout
      type(c_ptr), value :: arg7
    end subroutine xt48if_pugvisc
  end interface

contains

  ! Mean molar mass of the mixture, g/mol.
  elemental function kavendil_molar_mass(z_n2, z_o2) result(value)
    real(c_double), intent(in) :: z_n2, z_o2
    real(c_double) :: value, y(1)
    call xt48if_puavmolw([0.0_c_double, 0.0_c_double, z_n2, z_o2], both_components, y, c_null_ptr, &
                         composition_position, result_position, c_null_ptr)
    value = y(1)
  end function kavendil_molar_mass

  ! Molar enthalpy relative to 273.15 K, kJ/mol, over the first n components.
  elemental function kavendil_enthalpy(t, z_n2, z_o2, n) result(value)
    real(c_double), intent(in) :: t, z_n2, z_o2
    integer(c_int64_t), intent(in) :: n
    real(c_double) :: value, y(1)
    call xt48if_pugenthm([t, 0.0_c_double, z_n2, z_o2], n, y, c_null_ptr, state_positions, &
                         result_position, c_null_ptr)
    value = y(1)
  end function kavendil_enthalpy

  ! Molar heat capacity at constant pressure, kJ/(mol K).
  elemental function kavendil_cp(t, z_n2, z_o2) result(value)
    real(c_double), intent(in) :: t, z_n2, z_o2
    real(c_double) :: value, y(1)
    call xt48if_pughcapm([t, 0.0_c_double, z_n2, z_o2], both_components, y, c_null_ptr, &
                         state_positions, result_position, c_null_ptr)
    value = y(1)
  end function kavendil_cp

  ! The heat capacity less 0.00813433 kJ/(mol K).
  elemental function kavendil_cv(t, z_n2, z_o2) result(value)
    real(c_double), intent(in) :: t, z_n2, z_o2
    real(c_double) :: value, y(1)
    call xt48if_pughcapmcv([t, 0.0_c_double, z_n2, z_o2], both_components, y, c_null_ptr, &
                           state_positions, result_position, c_null_ptr)
    value = y(1)
  end function kavendil_cv

  ! Viscosity, Pa s, over the first n components.
  elemental function kavendil_viscosity(t, z_n2, z_o2, n) result(value)
    real(c_double), intent(in) :: t, z_n2, z_o2
    integer(c_int64_t), intent(in) :: n
    real(c_double) :: value, y(1)
    call xt48if_pugvisc([t, 0.0_c_double, z_n2, z_o2], n, y, c_null_ptr, state_positions, &
                        result_position, c_null_ptr)
    value = y(1)
  end function kavendil_viscosity

  ! All five of one state; n for the enthalpy and the viscosity.
  elemental function kavendil_all(t, z_n2, z_o2, n) result(p)
    real(c_double), intent(in) :: t, z_n2, z_o2
    integer(c_int64_t), intent(in) :: n
    type(kavendil_properties) :: p
    p%molar_mass = kavendil_molar_mass(z_n2, z_o2)
    p%enthalpy = kavendil_enthalpy(t, z_n2, z_o2, n)
    p%cp = kavendil_cp(t, z_n2, z_o2)
    p%cv = kavendil_cv(t, z_n2, z_o2)
    p%viscosity = kavendil_viscosity(t, z_n2, z_o2, n)
  end function kavendil_all
end module kavendil
