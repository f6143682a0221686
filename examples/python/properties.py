"""Properties of air from Python, through the kavendil package.

    python3 properties.py

The package finds the module by itself in an installed tree or a wheel;
KAVENDIL_MODULE names another one. From a source tree, put the binding on
the path: PYTHONPATH=bindings/python KAVENDIL_MODULE=build/default/bin/kavendil.so
"""

import numpy as np

import kavendil

air = (0.79, 0.21)  # mole fractions of nitrogen and oxygen

# Scalars in, scalars out.
print("M  = %.6f g/mol" % kavendil.molar_mass(air))
print("cp = %.8f kJ/(mol K) at 300 K" % kavendil.cp(300.0, air))
print("cv = %.8f kJ/(mol K) at 300 K" % kavendil.cv(300.0, air))

# An array of temperatures gives one value per temperature.
T = np.linspace(250.0, 1000.0, 4)
H = np.asarray(kavendil.enthalpy(T, air))  # kJ/mol, relative to 273.15 K
for t, h in zip(T, H):
    print("H(%6.1f K) = %10.6f kJ/mol" % (t, h))

# The viscosity correlation is a liquid-phase one: pure nitrogen near 77 K.
mu = np.asarray(kavendil.viscosity(np.array([70.0, 77.0]), (1.0, 0.0), count=1))
print("mu(N2, 70 K and 77 K) = %.4e, %.4e Pa s" % tuple(mu))

# The raw routine, with a simulator's host vectors and 1-based positions.
m = kavendil.load()
Y = [0.0] * 4
m.XT48IF_PUGENTHM([0, 0, 0, 0, 400.0, 0, 0.79, 0.21], 2, Y, [5, 6, 7], 3)
print("H(400 K) = %.17g kJ/mol, from Y(3) of the host vector" % Y[2])
