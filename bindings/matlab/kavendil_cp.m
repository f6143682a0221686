function c = kavendil_cp(T, z)
% KAVENDIL_CP  Molar heat capacity at constant pressure, kJ/(mol K).
%   c = KAVENDIL_CP(T, z) at the temperatures T (K, an array of any size;
%   c has the same size) for the mole fractions z = [z_N2, z_O2].
%   Bad input raises kavendil:badInput. See also KAVENDIL_CV.
  c = kavendil_mex('cp', T, z);
end
