function c = kavendil_cv(T, z)
% KAVENDIL_CV  The heat capacity less 0.00813433 kJ/(mol K).
%   c = KAVENDIL_CV(T, z): KAVENDIL_CP(T, z) - 0.00813433, the module's
%   constant-volume export. T in K, any size; z = [z_N2, z_O2].
  c = kavendil_mex('cv', T, z);
end
