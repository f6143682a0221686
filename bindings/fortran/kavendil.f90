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
! 0 and 2.
module kavendil
  use, intrinsic :: iso_c_binding, only: c_double, c_int64_t, c_ptr, c_null_ptr
  implicit none
  private
  public :: c_double, c_int64_t, c_ptr, c_null_ptr
  public :: xt48if_puavmolw, xt48if_pugenthm, xt48if_pughcapm, xt48if_pughcapmcv, xt48if_pugvisc
  public :: kavendil_routine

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
    subroutine xt48if_puavmolw(x, n, y, arg4, idx, iout, arg7) bind(c, name="XT48IF_PUAVMOLW")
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
    subroutine xt48if_pugenthm(x, n, y, arg4, idx, iout, arg7) bind(c, name="XT48IF_PUGENTHM")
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
    subroutine xt48if_pughcapm(x, n, y, arg4, idx, iout, arg7) bind(c, name="XT48IF_PUGHCAPM")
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
    subroutine xt48if_pughcapmcv(x, n, y, arg4, idx, iout, arg7) bind(c, name="XT48IF_PUGHCAPMCV")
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
    subroutine xt48if_pugvisc(x, n, y, arg4, idx, iout, arg7) bind(c, name="XT48IF_PUGVISC")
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
end module kavendil
