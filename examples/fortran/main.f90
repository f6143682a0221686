! A Fortran host of the kavendil module, through the interfaces in
! bindings/fortran/kavendil.f90 (installed as share/kavendil/fortran/):
!
!   gfortran -c /opt/kavendil/share/kavendil/fortran/kavendil.f90
!   gfortran -o fortran-example main.f90 kavendil.o /opt/kavendil/lib/kavendil.so \
!            -Wl,-rpath,/opt/kavendil/lib
!   ./fortran-example
!
! The state lives in the host's own vector x, in a simulator's layout; the
! positions say where. Real constants carry the c_double kind.
program kavendil_example
  use kavendil
  implicit none
  real(c_double) :: x(8) = [0d0, 0d0, 0d0, 0d0, 400d0, 0d0, 0.79d0, 0.21d0], y(4)
  integer(c_int64_t), parameter :: state(3) = [5_c_int64_t, 6_c_int64_t, 7_c_int64_t]
  integer(c_int64_t) :: n = 2
  integer :: i

  call xt48if_pugenthm(x, n, y, c_null_ptr, state, 3_c_int64_t, c_null_ptr)
  print '(a, f12.8, a)', 'H(400 K) = ', y(3), ' kJ/mol'

  call xt48if_puavmolw(x, n, y, c_null_ptr, [7_c_int64_t], 1_c_int64_t, c_null_ptr)
  print '(a, f10.6, a)', 'M = ', y(1), ' g/mol'

  do i = 1, 3
    x(5) = 200.0_c_double * i + 100.0_c_double
    call xt48if_pughcapm(x, n, y, c_null_ptr, state, 2_c_int64_t, c_null_ptr)
    print '(a, f6.1, a, f12.8, a)', 'cp(', x(5), ' K) = ', y(2), ' kJ/(mol K)'
  end do
end program kavendil_example
