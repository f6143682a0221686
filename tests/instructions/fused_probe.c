/* Built with contraction allowed, unlike the module: the compiler turns this
   product and sum into one fused multiply-add, which the instruction check
   must recognise. */
double kavendil_fused_probe(double a, double b, double c);

double kavendil_fused_probe(double a, double b, double c) { return a * b + c; }
