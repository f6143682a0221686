#!/usr/bin/env bash
# Draws docs/properties.svg: cp and viscosity of nitrogen, oxygen and air
# against temperature as the library computes them (kavendil-eval --csv),
# with the published reference points of docs/properties.md and, where a
# python with CoolProp and Cantera is given, those libraries' curves
# (docs/peer-curves.py; dashed CoolProp, dotted Cantera).
# Usage: docs/plot-properties.sh [path/to/kavendil-eval [path/to/python]]
# (needs gnuplot; the python is for the peers' curves, e.g. a venv with
# `pip install CoolProp cantera`).
set -euo pipefail
cd "$(dirname "$0")/.."
eval=${1:-build/default/bin/kavendil-eval}
out=docs/properties.svg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$eval" -T 50:1600:2 -z 1,0 --csv >"$work/n2.csv"
"$eval" -T 50:1600:2 -z 0,1 --csv >"$work/o2.csv"
"$eval" -T 50:1600:2 -z 0.79,0.21 --csv >"$work/air.csv"

# The peers' curves, or empty plots where they are missing.
peers=""
if [[ -n ${2:-} ]]; then
  peers=$("$2" docs/peer-curves.py "$work")
fi
for source in coolprop cantera; do
  for fluid in n2 o2 air; do
    [[ -f $work/$source-$fluid.dat ]] || echo "1,NaN,NaN" >"$work/$source-$fluid.dat"
  done
done
[[ -n $peers ]] || echo "no peer library curves (give a python with CoolProp and Cantera)" >&2
# Key entries for the peers' line styles, one per peer drawn.
peer_keys=""
[[ $peers == *CoolProp* ]] && peer_keys+='keyentry with lines lw 1.5 dt 2 lc rgb "#555555" title "CoolProp HEOS, 0.1 MPa", '
[[ $peers == *Cantera* ]] && peer_keys+='keyentry with lines lw 1.5 dt 3 lc rgb "#555555" title "Cantera air.yaml, 0.1 MPa", '

gnuplot <<GNUPLOT
set terminal svg size 1200,560 dynamic enhanced font "sans,13" background "white"
set output "$out"
set datafile separator ","
set datafile missing "nan"
set key box opaque
set grid lc rgb "#dddddd"
n2 = "#1f5fa8"; o2 = "#c0392b"; air = "#2e8b57"
fluids = "n2 o2 air"
colour(f) = f eq "n2" ? n2 : f eq "o2" ? o2 : air
name(f) = f eq "n2" ? "N_2" : f eq "o2" ? "O_2" : "air"

# NIST-JANAF ideal-gas Cp, J/(mol K): T, N2, O2
\$cp_ref << EOD
200,29.107,29.126
300,29.125,29.385
500,29.580,31.091
1000,32.697,34.870
1500,34.843,36.544
EOD
# Gas viscosity near 0.1 MPa (CRC), uPa s: T, N2, O2
\$gas << EOD
200,12.9,14.7
300,17.9,20.7
500,26.1,30.5
EOD
# Liquid viscosity, uPa s: N2 (CRC), O2 (NIST WebBook)
\$liquid_n2 << EOD
70,203.9
77.25,152.2
EOD
\$liquid_o2 << EOD
54.361,773.75
59.361,596.71
69.361,381.37
77.1,287.15
EOD

set multiplot layout 1,2 title "kavendil (solid) against reference data (points)${peers:+ and peer libraries}"

set title "Heat capacity at constant pressure"
set xlabel "T, K" noenhanced
set ylabel "cp, J/(mol·K)" noenhanced
set key at graph 0.6, graph 0.03 bottom center
set xrange [100:1600]
set yrange [27:38]
set object 1 rect from 250, graph 0 to 1100, graph 1 behind fc rgb "#eef5e9" fs solid noborder
set label 1 "within about 0.5 %" at 675, 37.4 center tc rgb "#4a7a32"
plot for [f in fluids] "$work/".f.".csv" skip 1 using 1:(\$3*1000) with lines lw 2 lc rgb colour(f) title name(f).", library", \
     for [f in fluids] "$work/coolprop-".f.".dat" using 1:2 with lines lw 1.5 dt 2 lc rgb colour(f) notitle, \
     for [f in fluids] "$work/cantera-".f.".dat" using 1:2 with lines lw 1.5 dt 3 lc rgb colour(f) notitle, \
     $peer_keys \
     \$cp_ref using 1:2 with points pt 7 ps 1.2 lc rgb n2 title "N_2, NIST-JANAF", \
     \$cp_ref using 1:3 with points pt 5 ps 1.1 lc rgb o2 title "O_2, NIST-JANAF"

unset object 1
unset label 1
set title "Viscosity: a liquid-phase correlation"
set ylabel "μ, μPa·s" noenhanced
set logscale xy
set xrange [50:1600]
set yrange [5:2000]
set key default
set key box opaque top right
set object 2 rect from 55, graph 0 to 90, graph 1 behind fc rgb "#eef5e9" fs solid noborder
set label 2 "liquid" at 70, 1400 center tc rgb "#4a7a32"
set label 3 "gas: far off, wrong trend" at 420, 70 center tc rgb "#666666"
plot for [f in fluids] "$work/".f.".csv" skip 1 using 1:(\$6*1e6) with lines lw 2 lc rgb colour(f) title name(f).", library", \
     for [f in fluids] "$work/coolprop-".f.".dat" using 1:3 with lines lw 1.5 dt 2 lc rgb colour(f) notitle, \
     for [f in fluids] "$work/cantera-".f.".dat" using 1:3 with lines lw 1.5 dt 3 lc rgb colour(f) notitle, \
     $peer_keys \
     \$liquid_n2 using 1:2 with points pt 7 ps 1.2 lc rgb n2 title "N_2, liquid (CRC)", \
     \$liquid_o2 using 1:2 with points pt 5 ps 1.1 lc rgb o2 title "O_2, liquid (NIST)", \
     \$gas using 1:2 with points pt 6 ps 1.2 lw 2 lc rgb n2 title "N_2, gas (CRC)", \
     \$gas using 1:3 with points pt 4 ps 1.1 lw 2 lc rgb o2 title "O_2, gas (CRC)"
unset multiplot
GNUPLOT
echo "wrote $out"
