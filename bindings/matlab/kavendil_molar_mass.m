function M = kavendil_molar_mass(z)
% KAVENDIL_MOLAR_MASS  Mean molar mass of a nitrogen-oxygen mixture, g/mol.
%   M = KAVENDIL_MOLAR_MASS(z) for the mole fractions z = [z_N2, z_O2].
%   Bad input raises kavendil:badInput. See also KAVENDIL_CP.
  M = kavendil_mex('molar_mass', z);
end
