! A Fortran host of the kavendil module, through the interfaces in
! bindings/fortran/kavendil.f90 (installed as share/kavendil/fortran/):
!
!   gfortran -c /opt/kavendil/share/kavendil/fortran/kavendil.f90
!   gfortran -o fortran-example main.f90 kavendil.o /opt/kavendil/lib/kavendil.so \
!            -Wl,-rpath,/opt/kavendil/lib
!   ./fortran-example
!
! The value functions take the temperature and the fractions and map over
! arrays; the raw routines read the state from the host's own vector x, in a
! simulator's layout, where the positions say. Real constants carry the
! c_double kind.
program kavendil_example
  use kavendil
  implicit none
  real(c_double), parameter :: temperatures(3) = [300d0, 500d0, 700d0]
  real(c_double) :: x(8) = [0d0, 0d0, 0d0, 0d0, 400d0, 0d0, 0.79d0, 0.21d0], y(4), cp(3)
  integer(c_int64_t), parameter :: state(3) = [5_c_int64_t, 6_c_int64_t, 7_c_int64_t]
  integer(c_int64_t) :: n = 2
  type(kavendil_properties) :: air
  integer :: i

  ! Values in, value out: one property, or all five of one state.
  print '(a, f10.6, a)', 'M = ', kavendil_molar_mass(0.79d0, 0.21d0), ' g/mol'
  cp = kavendil_cp(temperatures, 0.79d0, 0.21d0)
  do i = 1, size(temperatures)
    print '(a, f6.1, a, f12.8, a)', 'cp(', temperatures(i), ' K) = ', cp(i), ' kJ/(mol K)'
  end do
  air = kavendil_all(400d0, 0.79d0, 0.21d0, n)
  print '(a, f12.8, a, es14.6, a)', 'air at 400 K: H = ', air%enthalpy, ' kJ/mol, mu = ', &
    air%viscosity, ' Pa s'

  ! The raw routine on the host vector: the same enthalpy, into y(3).
  call xt48if_pugenthm(x, n, y, c_null_ptr, state, 3_c_int64_t, c_null_ptr)
  print '(a, f12.8, a)', 'H(400 K) = ', y(3), ' kJ/mol'
end program kavendil_example
