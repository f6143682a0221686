! A Fortran host of the kavendil module, and the check that the binding
! carries every argument through: it lays out a host vector the way a
! simulator does (temperature at 5, a second state input at 6, the nitrogen
! and oxygen fractions at 7 and 8), calls the five routines with results
! going to y(1) ... y(5), and compares each result with the correlation
! written out again here in the same order of operations, or with an exact
! value.
!
! Exits with a non-zero status when any check fails.
program check_kavendil
  use kavendil
  use, intrinsic :: ieee_arithmetic, only: ieee_class, ieee_class_type, ieee_negative_zero, &
                                           ieee_positive_zero, ieee_value, ieee_quiet_nan, &
                                           ieee_is_nan, operator(==)
  implicit none

  integer(c_int64_t), parameter :: t_at = 5, z_at = 7
  ! Host positions: the state layout and the composition-only layout.
  integer(c_int64_t), parameter :: state(3) = [t_at, 6_c_int64_t, z_at]
  integer(c_int64_t), parameter :: composition(1) = [z_at]
  real(c_double), parameter :: untouched = -777.0_c_double

  type :: state_case
    real(c_double) :: t, z1, z2
  end type state_case

  ! Temperatures from absolute zero to well beyond the correlations' range,
  ! with air, the pure components, no mixture at all and unnormalised
  ! fractions.
  type(state_case), parameter :: cases(*) = [ &
    state_case(0.0_c_double, 0.79_c_double, 0.21_c_double), &
    state_case(77.35_c_double, 1.0_c_double, 0.0_c_double), &
    state_case(200.0_c_double, 0.79_c_double, 0.21_c_double), &
    state_case(273.15_c_double, 0.79_c_double, 0.21_c_double), &
    state_case(300.0_c_double, 0.0_c_double, 1.0_c_double), &
    state_case(500.0_c_double, 0.5_c_double, 0.5_c_double), &
    state_case(1000.0_c_double, 1.0_c_double, 1.0_c_double), &
    state_case(1500.0_c_double, 0.0_c_double, 0.0_c_double), &
    state_case(250.0_c_double, 0.79_c_double, 0.21_c_double) ]

  integer :: failures = 0
  integer :: k
  real(c_double) :: x(8), y(5), keep(5)
  integer(c_int64_t) :: n

  ! Mean molar mass: exact for the pure components, both products then the
  ! sum otherwise; the count is not read.
  call molar_mass_of(1.0_c_double, 0.0_c_double, 0_c_int64_t)
  call check('molar mass, pure nitrogen', y(1), 28.013_c_double, 0)
  call molar_mass_of(0.0_c_double, 1.0_c_double, 2_c_int64_t)
  call check('molar mass, pure oxygen', y(1), 31.999_c_double, 0)
  call molar_mass_of(0.0_c_double, 0.0_c_double, 1_c_int64_t)
  call check('molar mass, no mixture', y(1), 0.0_c_double, 0)
  call molar_mass_of(0.79_c_double, 0.21_c_double, 2_c_int64_t)
  call check('molar mass, air', y(1), &
             (0.79_c_double * 28.013_c_double) + (0.21_c_double * 31.999_c_double), 0)
  call molar_mass_of(1.0_c_double, 1.0_c_double, 2_c_int64_t)
  call check('molar mass, fractions not rescaled', y(1), 28.013_c_double + 31.999_c_double, 0)

  ! The four state properties, case by case, all components counted.
  do k = 1, size(cases)
    call evaluate(cases(k), 2_c_int64_t)
    call check('cp', y(2), cp(cases(k)), 0, k)
    call check('cv', y(3), cp(cases(k)) - 0.00813433_c_double, 0, k)
    ! The order of the enthalpy terms is left free: a few bits may differ.
    call check('enthalpy', y(4), enthalpy(cases(k), 2), 4, k)
    ! pow may round its last bit differently when folded at compile time.
    call check('viscosity', y(5), viscosity(cases(k), 2), 1, k)
  end do

  ! The heat capacity at absolute zero is the constant terms alone.
  call evaluate(state_case(0.0_c_double, 1.0_c_double, 1.0_c_double), 0_c_int64_t)
  call check('cp at 0 K', y(2), 0.03115_c_double + 0.028106_c_double, 0)
  ! No mixture: cv is exactly minus the constant.
  call evaluate(state_case(640.0_c_double, 0.0_c_double, 0.0_c_double), 2_c_int64_t)
  call check('cv, no mixture', y(3), -0.00813433_c_double, 0)

  ! The enthalpy is zero at the stored reference, the single-precision
  ! 273.15 widened, and not quite zero at 273.15 itself.
  call evaluate(state_case(real(273.15, c_double), 0.79_c_double, 0.21_c_double), 2_c_int64_t)
  call check('enthalpy at the reference', y(4), 0.0_c_double, 0)
  call evaluate(state_case(273.15_c_double, 0.79_c_double, 0.21_c_double), 2_c_int64_t)
  if (.not. y(4) > 0.0_c_double) call fail('enthalpy at 273.15 K is not a tiny positive value', y(4))

  ! A count of 1 reads nitrogen only, a count of 0 nothing; the zero keeps
  ! the sign of T - 273.15 K for the enthalpy.
  call evaluate(state_case(400.0_c_double, 1.0_c_double, 5.0_c_double), 1_c_int64_t)
  call check('enthalpy, count 1', y(4), enthalpy(state_case(400.0_c_double, 1.0_c_double, 0.0_c_double), 1), 4)
  call check('viscosity, count 1', y(5), viscosity(state_case(400.0_c_double, 1.0_c_double, 0.0_c_double), 1), 1)
  call evaluate(state_case(250.0_c_double, 0.79_c_double, 0.21_c_double), 0_c_int64_t)
  if (.not. (ieee_class(y(4)) == ieee_negative_zero)) call fail('enthalpy, count 0, below 273.15 K is not -0', y(4))
  call evaluate(state_case(ieee_value(1.0_c_double, ieee_quiet_nan), 0.79_c_double, 0.21_c_double), 0_c_int64_t)
  if (.not. (ieee_class(y(5)) == ieee_positive_zero)) call fail('viscosity, count 0, T not a number is not +0', y(5))

  ! The viscosity exponent vanishes at each component's T0: exactly 1 mPa s.
  call evaluate(state_case(46.13999938964844_c_double, 1.0_c_double, 0.0_c_double), 1_c_int64_t)
  call check('viscosity of nitrogen at its T0', y(5), 0.001_c_double, 0)
  call evaluate(state_case(51.5_c_double, 0.0_c_double, 1.0_c_double), 2_c_int64_t)
  call check('viscosity of oxygen at its T0', y(5), 0.001_c_double, 0)

  if (failures > 0) then
    print '(i0, a)', failures, ' check(s) failed'
    error stop 1
  end if
  print '(a)', 'all checks passed'

contains

  ! Host vector with the composition only: the result goes to y(1).
  subroutine molar_mass_of(z1, z2, count)
    real(c_double), intent(in) :: z1, z2
    integer(c_int64_t), intent(in) :: count
    x = untouched
    y = untouched
    x(z_at) = z1
    x(z_at + 1) = z2
    n = count
    call xt48if_puavmolw(x, n, y, c_null_ptr, composition, 1_c_int64_t, c_null_ptr)
    call check_only_written(1)
  end subroutine molar_mass_of

  ! Host vector with a whole state; the four state routines write y(2) ... y(5).
  subroutine evaluate(c, count)
    type(state_case), intent(in) :: c
    integer(c_int64_t), intent(in) :: count
    integer :: j
    x = untouched
    x(t_at) = c%t
    x(t_at + 1) = 101325.0_c_double
    x(z_at) = c%z1
    x(z_at + 1) = c%z2
    n = count
    do j = 2, 5
      y = untouched
      select case (j)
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
    y(2:5) = keep(2:5)
  end subroutine evaluate

  subroutine check_only_written(j)
    integer, intent(in) :: j
    integer :: i
    do i = 1, size(y)
      if (i /= j .and. y(i) /= untouched) then
        call fail('a routine wrote outside its result position', y(i))
      end if
    end do
  end subroutine check_only_written

  ! Cp = c1(T) z1 + c2(T) z2, each cubic nested from the cubic coefficient down.
  pure real(c_double) function cp(c)
    type(state_case), intent(in) :: c
    real(c_double) :: c1, c2
    c1 = (((-1.168e-11_c_double * c%t + 2.679e-08_c_double) * c%t - 1.356e-05_c_double) * c%t) &
         + 0.03115_c_double
    c2 = (((-1.065e-11_c_double * c%t + 1.745e-08_c_double) * c%t - 3.68e-09_c_double) * c%t) &
         + 0.028106_c_double
    cp = (c1 * c%z1) + (c2 * c%z2)
  end function cp

  ! H = (S * 0.001) * (T - 273.15 K), S = sum of z_i (A + B T + C T^2 + D T^3)
  ! over the first n components; A and the reference are single-precision
  ! values widened to double.
  pure real(c_double) function enthalpy(c, count)
    type(state_case), intent(in) :: c
    integer, intent(in) :: count
    real(c_double), parameter :: a(2) = [real(31.15, c_double), real(28.106, c_double)]
    real(c_double), parameter :: b(2) = [-0.01356_c_double, -3.68e-06_c_double]
    real(c_double), parameter :: cc(2) = [2.679e-05_c_double, 1.745e-05_c_double]
    real(c_double), parameter :: d(2) = [-1.168e-08_c_double, -1.065e-08_c_double]
    real(c_double) :: z(2), s
    integer :: i
    z = [c%z1, c%z2]
    s = 0.0_c_double
    do i = 1, count
      s = s + z(i) * (a(i) + b(i) * c%t + cc(i) * c%t**2 + d(i) * c%t**3)
    end do
    enthalpy = (s * 0.001_c_double) * (c%t - real(273.15, c_double))
  end function enthalpy

  ! mu = (sum of 10**((1/T - 1/T0_i) B_i) z_i) * 0.001, B and T0 single-precision
  ! values widened to double.
  real(c_double) function viscosity(c, count)
    type(state_case), intent(in) :: c
    integer, intent(in) :: count
    real(c_double), parameter :: b(2) = [real(90.3, c_double), real(85.68, c_double)]
    real(c_double), parameter :: t0(2) = [real(46.14, c_double), 51.5_c_double]
    real(c_double) :: z(2), s, r
    integer :: i
    z = [c%z1, c%z2]
    s = 0.0_c_double
    r = 1.0_c_double / c%t
    do i = 1, count
      s = s + (10.0_c_double**((r - 1.0_c_double / t0(i)) * b(i))) * z(i)
    end do
    viscosity = s * 0.001_c_double
  end function viscosity

  ! Passes when got lies within max_ulps units in the last place of expected
  ! (0: the same value; NaN matches NaN).
  subroutine check(what, got, expected, max_ulps, row)
    character(*), intent(in) :: what
    real(c_double), intent(in) :: got, expected
    integer, intent(in) :: max_ulps
    integer, intent(in), optional :: row
    character(64) :: where
    logical :: ok
    if (ieee_is_nan(expected)) then
      ok = ieee_is_nan(got)
    else
      ok = got == expected
      if (.not. ok .and. max_ulps > 0) ok = abs(got - expected) <= max_ulps * spacing(expected)
    end if
    if (.not. ok) then
      where = ''
      if (present(row)) write (where, '(a, i0, a, g0, a)') ' (case ', row, ', T = ', cases(row)%t, ' K)'
      failures = failures + 1
      print '(a, a, a, es25.17, a, es25.17)', 'FAILED ', what, trim(where), got, ' expected ', expected
    end if
  end subroutine check

  subroutine fail(what, got)
    character(*), intent(in) :: what
    real(c_double), intent(in) :: got
    failures = failures + 1
    print '(a, a, a, es25.17)', 'FAILED ', what, ': ', got
  end subroutine fail

end program check_kavendil
