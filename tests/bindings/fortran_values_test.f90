! The value functions of the Fortran binding against the same calls made
! from C through the header's declarations (fortran_binding_reference.c),
! with host vectors laid out otherwise (temperature at 5, the fractions at 7
! and 8, each result at its own position): every function, every case and
! every count gives the C call's bits, called on scalars, mapped over arrays
! (elemental) and through the all-five call.
!
! Exits with a non-zero status when any check fails.
program fortran_values_test
  use kavendil
  use c_reference
  use, intrinsic :: ieee_arithmetic, only: ieee_value, ieee_quiet_nan, ieee_positive_inf
  implicit none

  integer, parameter :: n_cases = 9
  character(*), parameter :: names(5) = [character(10) :: 'molar mass', 'enthalpy', 'cp', 'cv', &
                                         'viscosity']
  real(c_double) :: t(n_cases), z_n2(n_cases), z_o2(n_cases)
  real(c_double) :: expected(5, n_cases), got(5, n_cases)
  type(kavendil_properties) :: five(n_cases)
  integer(c_int64_t) :: count
  integer :: failures = 0
  integer :: k

  ! Absolute zero, the viscosity's T0, the liquid, the enthalpy's reference,
  ! the gas, beyond the enthalpy's root, non-finite; pure components, air and
  ! fractions off 1.
  t = [0.0_c_double, 46.13999938964844_c_double, 77.35_c_double, real(273.15, c_double), &
       300.0_c_double, 1000.0_c_double, 2294.3_c_double, ieee_value(1.0_c_double, ieee_quiet_nan), &
       ieee_value(1.0_c_double, ieee_positive_inf)]
  z_n2 = [0.79_c_double, 1.0_c_double, 1.0_c_double, 0.79_c_double, 0.0_c_double, 1.5_c_double, &
          0.79_c_double, 0.79_c_double, 1.0_c_double]
  z_o2 = [0.21_c_double, 0.0_c_double, 0.0_c_double, 0.21_c_double, 1.0_c_double, -0.5_c_double, &
          0.21_c_double, 0.21_c_double, 0.0_c_double]

  do count = 0, 2
    do k = 1, n_cases
      call from_c(k, count)
    end do

    ! Elemental: each function mapped over the arrays at once.
    got(1, :) = kavendil_molar_mass(z_n2, z_o2)
    got(2, :) = kavendil_enthalpy(t, z_n2, z_o2, count)
    got(3, :) = kavendil_cp(t, z_n2, z_o2)
    got(4, :) = kavendil_cv(t, z_n2, z_o2)
    got(5, :) = kavendil_viscosity(t, z_n2, z_o2, count)
    call compare('mapped over the cases', count)

    ! One state at a time.
    do k = 1, n_cases
      got(:, k) = [kavendil_molar_mass(z_n2(k), z_o2(k)), kavendil_enthalpy(t(k), z_n2(k), &
                   z_o2(k), count), kavendil_cp(t(k), z_n2(k), z_o2(k)), &
                   kavendil_cv(t(k), z_n2(k), z_o2(k)), &
                   kavendil_viscosity(t(k), z_n2(k), z_o2(k), count)]
    end do
    call compare('one state', count)

    ! All five of each state.
    five = kavendil_all(t, z_n2, z_o2, count)
    got(1, :) = five%molar_mass
    got(2, :) = five%enthalpy
    got(3, :) = five%cp
    got(4, :) = five%cv
    got(5, :) = five%viscosity
    call compare('all five', count)
  end do

  if (failures > 0) then
    print '(i0, a)', failures, ' check(s) failed'
    error stop 1
  end if
  print '(a)', 'all checks passed'

contains

  ! The five results of case k from C: routine order 1 molar mass, 2 cp,
  ! 3 cv, 4 enthalpy, 5 viscosity there.
  subroutine from_c(k, n)
    integer, intent(in) :: k
    integer(c_int64_t), intent(in) :: n
    integer(c_int32_t), parameter :: routine(5) = [1, 4, 2, 3, 5] ! in the order of names
    integer(c_int64_t), parameter :: state(3) = [5_c_int64_t, 6_c_int64_t, 7_c_int64_t]
    integer(c_int64_t), parameter :: composition(1) = [7_c_int64_t]
    real(c_double) :: x(8), y(5)
    integer :: j
    x = -777.0_c_double
    x(5) = t(k)
    x(7) = z_n2(k)
    x(8) = z_o2(k)
    do j = 1, 5
      if (j == 1) then
        call fortran_binding_reference(routine(j), x, n, y, composition, int(j, c_int64_t))
      else
        call fortran_binding_reference(routine(j), x, n, y, state, int(j, c_int64_t))
      end if
      expected(j, k) = y(j)
    end do
  end subroutine from_c

  subroutine compare(how, n)
    character(*), intent(in) :: how
    integer(c_int64_t), intent(in) :: n
    integer :: j, i
    do i = 1, n_cases
      do j = 1, 5
        if (transfer(got(j, i), 0_c_int64_t) /= transfer(expected(j, i), 0_c_int64_t)) then
          failures = failures + 1
          print '(a, a, a, a, a, i0, a, i0, a, z16.16, a, z16.16)', 'FAILED ', trim(names(j)), &
            ', ', how, ', case ', i, ', count ', n, ': ', got(j, i), ' expected ', expected(j, i)
        end if
      end do
    end do
  end subroutine compare

end program fortran_values_test
