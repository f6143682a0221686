function mu = kavendil_viscosity(T, z, count)
% KAVENDIL_VISCOSITY  Viscosity, Pa s (a liquid-phase correlation, about 55 K to 90 K).
%   mu = KAVENDIL_VISCOSITY(T, z) at the temperatures T (K, any size; mu has
%   the same size) for z = [z_N2, z_O2]. KAVENDIL_VISCOSITY(T, z, count) sums
%   over the first count components (0, 1 or 2; default 2).
  if nargin < 3
    mu = kavendil_mex('viscosity', T, z);
  else
    mu = kavendil_mex('viscosity', T, z, count);
  end
end
