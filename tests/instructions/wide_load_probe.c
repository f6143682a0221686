/* Built with the vectorisers and the load-pair peephole on, unlike the
   module: the compiler reads both cells of each function's input with one
   load (x86-64 movupd; aarch64 ldr q for the first, ldp for the second),
   which the wide-load check must recognise. */
void kavendil_vector_load_probe(const double *restrict x, double *restrict y);
double kavendil_pair_load_probe(const double *z);

void kavendil_vector_load_probe(const double *restrict x, double *restrict y) {
  y[0] = x[0] * 2.0 + 1.0;
  y[1] = x[1] * 3.0 + 2.0;
}

double kavendil_pair_load_probe(const double *z) { return z[0] * 28.013 + z[1] * 31.999; }
