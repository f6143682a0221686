/* Exits 0 when this CPU runs code built for x86-64-v3 (AVX2, FMA, BMI2 ...),
 * the target of the host-flags build. Built without that target's flags. */
int main(void) {
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("x86-64-v3") ? 0 : 1;
#else
  return 1;
#endif
}
