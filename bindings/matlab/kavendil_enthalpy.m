function H = kavendil_enthalpy(T, z, count)
% KAVENDIL_ENTHALPY  Molar enthalpy relative to 273.15 K, kJ/mol.
%   H = KAVENDIL_ENTHALPY(T, z) at the temperatures T (K, any size; H has the
%   same size) for z = [z_N2, z_O2]. KAVENDIL_ENTHALPY(T, z, count) sums over
%   the first count components (0, 1 or 2; default 2).
  if nargin < 3
    H = kavendil_mex('enthalpy', T, z);
  else
    H = kavendil_mex('enthalpy', T, z, count);
  end
end
