! The C side of the Fortran binding tests: fortran_binding_reference.c makes
! the same calls through the header's declarations. routine: 1 molar mass,
! 2 cp, 3 cv, 4 enthalpy, 5 viscosity.
module c_reference
  use kavendil, only: c_double, c_int64_t
  use, intrinsic :: iso_c_binding, only: c_int32_t
  implicit none
  private
  public :: c_int32_t, fortran_binding_reference

  interface
    subroutine fortran_binding_reference(routine, x, n, y, idx, iout) &
        bind(C, name='fortran_binding_reference')
      import :: c_double, c_int64_t, c_int32_t
      integer(c_int32_t), intent(in) :: routine
      real(c_double), intent(in) :: x(*)
      integer(c_int64_t), intent(in) :: n
      real(c_double), intent(inout) :: y(*)
      integer(c_int64_t), intent(in) :: idx(*)
      integer(c_int64_t), intent(in) :: iout
    end subroutine fortran_binding_reference
  end interface
end module c_reference
