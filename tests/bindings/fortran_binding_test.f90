! A Fortran host of the kavendil module, and the check that the binding
! carries every argument through. It lays out a host vector the way a
! simulator does (temperature at 5, a second state input at 6, the nitrogen
! and oxygen fractions at 7 and 8), calls the five routines through the
! binding with results going to y(1) ... y(5), and compares each result bit
! for bit with the same call made from C (fortran_binding_reference.c), and
! with the values that are known exactly.
!
! Exits with a non-zero status when any check fails.
program fortran_binding_test
  use kavendil
  use c_reference
  use, intrinsic :: ieee_arithmetic, only: ieee_value, ieee_quiet_nan
  implicit none

  integer(c_int64_t), parameter :: t_at = 5, z_at = 7
  ! Host positions: the state layout and the composition-only layout.
  integer(c_int64_t), parameter :: state(3) = [t_at, 6_c_int64_t, z_at]
  integer(c_int64_t), parameter :: composition(1) = [z_at]
  real(c_double), parameter :: untouched = -777.0_c_double
  character(*), parameter :: names(5) = [character(10) :: 'molar mass', 'cp', 'cv', 'enthalpy', &
                                         'viscosity']

  type :: state_case
    real(c_double) :: t, z1, z2
  end type state_case

  ! Air, the pure components, no mixture and unnormalised fractions, from
  ! absolute zero to well beyond the correlations' range.
  type(state_case), parameter :: cases(*) = [ &
    state_case(0.0_c_double, 0.79_c_double, 0.21_c_double), &
    state_case(46.13999938964844_c_double, 1.0_c_double, 0.0_c_double), &
    state_case(77.35_c_double, 1.0_c_double, 0.0_c_double), &
    state_case(200.0_c_double, 0.79_c_double, 0.21_c_double), &
    state_case(real(273.15, c_double), 0.79_c_double, 0.21_c_double), &
    state_case(300.0_c_double, 0.0_c_double, 1.0_c_double), &
    state_case(1000.0_c_double, 1.0_c_double, 1.0_c_double), &
    state_case(1500.0_c_double, 0.0_c_double, 0.0_c_double) ]

  integer :: failures = 0
  integer :: k, count
  real(c_double) :: x(8), y(5)

  ! Every routine, every case, every count a host may pass: the binding's
  ! result is the C call's.
  do k = 1, size(cases)
    do count = 0, 2
      call compare_with_c(cases(k), int(count, c_int64_t))
    end do
  end do

  ! Values known exactly, whatever the arithmetic.
  call evaluate(state_case(300.0_c_double, 1.0_c_double, 0.0_c_double), 2_c_int64_t)
  call check('molar mass of nitrogen', y(1), 28.013_c_double)
  call evaluate(state_case(640.0_c_double, 0.0_c_double, 0.0_c_double), 2_c_int64_t)
  call check('cv with no mixture', y(3), -0.00813433_c_double)
  call evaluate(state_case(real(273.15, c_double), 0.79_c_double, 0.21_c_double), 2_c_int64_t)
  call check('enthalpy at the reference', y(4), 0.0_c_double)
  call evaluate(state_case(46.13999938964844_c_double, 1.0_c_double, 5.0_c_double), 1_c_int64_t)
  call check('viscosity of nitrogen at its T0, count 1', y(5), 0.001_c_double)
  call evaluate(state_case(ieee_value(1.0_c_double, ieee_quiet_nan), 0.79_c_double, &
                           0.21_c_double), 0_c_int64_t)
  call check('viscosity, count 0, T not a number', y(5), 0.0_c_double)

  if (failures > 0) then
    print '(i0, a)', failures, ' check(s) failed'
    error stop 1
  end if
  print '(a)', 'all checks passed'

contains

  subroutine fill(c)
    type(state_case), intent(in) :: c
    x = untouched
    x(t_at) = c%t
    x(t_at + 1) = 101325.0_c_double
    x(z_at) = c%z1
    x(z_at + 1) = c%z2
  end subroutine fill

  ! The five routines through the binding, routine j writing y(j) only.
  subroutine evaluate(c, n)
    type(state_case), intent(in) :: c
    integer(c_int64_t), intent(in) :: n
    real(c_double) :: keep(5)
    integer :: j
    call fill(c)
    do j = 1, 5
      y = untouched
      select case (j)
      case (1)
        call xt48if_puavmolw(x, n, y, c_null_ptr, composition, 1_c_int64_t, c_null_ptr)
      case (2)
        call xt48if_pughcapm(x, n, y, c_null_ptr, state, 2_c_int64_t, c_null_ptr)
      case (3)
        call xt48if_pughcapmcv(x, n, y, c_null_ptr, state, 3_c_int64_t, c_null_ptr)
      case (4)
        call xt48if_pugenthm(x, n, y, c_null_ptr, state, 4_c_int64_t, c_null_ptr)
      case (5)
        call xt48if_pugvisc(x, n, y, c_null_ptr, state, 5_c_int64_t, c_null_ptr)
      end select
      call check_only_written(j)
      keep(j) = y(j)
    end do
    y = keep
  end subroutine evaluate

  subroutine compare_with_c(c, n)
    type(state_case), intent(in) :: c
    integer(c_int64_t), intent(in) :: n
    real(c_double) :: from_c(5)
    integer(c_int32_t) :: j
    character(80) :: what
    call evaluate(c, n)
    do j = 1, 5
      from_c = untouched
      if (j == 1) then
        call fortran_binding_reference(j, x, n, from_c, composition, int(j, c_int64_t))
      else
        call fortran_binding_reference(j, x, n, from_c, state, int(j, c_int64_t))
      end if
      write (what, '(a, a, g0, a, i0)') trim(names(j)), ' at T = ', c%t, ' K, count ', n
      call check(trim(what), y(j), from_c(j))
    end do
  end subroutine compare_with_c

  subroutine check_only_written(j)
    integer, intent(in) :: j
    integer :: i
    do i = 1, size(y)
      if (i /= j .and. transfer(y(i), 0_c_int64_t) /= transfer(untouched, 0_c_int64_t)) then
        failures = failures + 1
        print '(a, a, a, i0)', 'FAILED ', trim(names(j)), ' wrote y', i
      end if
    end do
  end subroutine check_only_written

  ! Passes when got has the bits of expected.
  subroutine check(what, got, expected)
    character(*), intent(in) :: what
    real(c_double), intent(in) :: got, expected
    if (transfer(got, 0_c_int64_t) /= transfer(expected, 0_c_int64_t)) then
      failures = failures + 1
      print '(a, a, a, z16.16, a, z16.16)', 'FAILED ', what, ': ', got, ' expected ', expected
    end if
  end subroutine check

end program fortran_binding_test
