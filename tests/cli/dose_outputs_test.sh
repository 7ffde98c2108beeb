#!/usr/bin/env bash
# The dose tally's outputs: --depth-dose and --exit-image as CSV, the same on
# any threads and from the clock's generator too; the JSON record's dose
# sums, which merge adds up to the whole run's bytes and which read back
# only when they agree with the rest of the record; a run that asks for none
# prints and records what it always has.
#
# Usage: dose_outputs_test.sh SIM DATA
set -uo pipefail
sim=$1
data=$2
source "$(dirname "$0")/check_lib.sh"
cd "$work"

seed=(--seed 77 --data "$data")
"$sim" run --photons 6000 "${seed[@]}" --threads 3 --json whole.json --depth-dose dd3.csv --exit-image ei3.csv \
  >whole.txt
check "the dose run exits 0" [ $? -eq 0 ]
"$sim" run --photons 6000 "${seed[@]}" --depth-dose dd1.csv --exit-image ei1.csv >one.txt
check "depth dose: the same on one thread" cmp -s dd1.csv dd3.csv
check "exit image: the same on one thread" cmp -s ei1.csv ei3.csv
"$sim" run --photons 6000 "${seed[@]}" --json plain.json >plain.txt
check "the tally changes nothing printed" cmp -s plain.txt whole.txt
check "a run without it records no dose" bash -c "! grep -q '\"dose\"' plain.json"

check "the CSVs' shape and balance" python3 - dd3.csv ei3.csv whole.txt <<'PY'
import csv, sys
dd = list(csv.DictReader(open(sys.argv[1])))
ei = list(csv.DictReader(open(sys.argv[2])))
printed = dict(l.split(": ") for l in open(sys.argv[3], encoding="utf-8").read().splitlines())
assert len(dd) == 40 and [float(r["depth_cm"]) for r in dd] == [0.25 + 0.5 * i for i in range(40)]
assert len(ei) == 3600 and float(ei[0]["x_cm"]) == -14.75 and float(ei[0]["y_cm"]) == -14.75
# Slabs hold every keV imparted; the image every photon out of the exit face.
total = sum(float(r["energy_keV"]) for r in dd)
imparted = float(printed["energy_imparted_per_photon_keV"].split(" ")[0])
assert abs(total - imparted) < 1e-4, (total, imparted)
assert sum(float(r["primary"]) for r in ei) == float(printed["exit_primary"].split(" ")[0])
scattered = sum(float(printed[k].split(" ")[0]) for k in ("exit_single_incoherent", "exit_single_coherent", "exit_multiple"))
assert sum(float(r["scattered"]) for r in ei) == scattered
# Dose falls off with depth; the first interactions are part of the whole.
assert float(dd[0]["energy_keV"]) > float(dd[-1]["energy_keV"]) > 0
assert all(float(r["first_interaction_keV"]) <= float(r["energy_keV"]) for r in dd)
assert all(float(r["axis_dose_pGy"]) >= 0 and float(r["axis_dose_standard_error"]) >= 0 for r in dd)
PY

# Two ranges added up are the whole run, the dose sums too.
"$sim" run --photons 2500 "${seed[@]}" --threads 2 --json a.json --exit-image /dev/null >/dev/null
"$sim" run --photons 3500 "${seed[@]}" --first-photon 2500 --json b.json --depth-dose /dev/null >/dev/null
"$sim" merge b.json a.json --json merged.json >merged.txt
check "two ranges: the JSON of the whole run" cmp -s merged.json whole.json
check "two ranges: printed as the whole run" cmp -s merged.txt whole.txt

# Records of one photon each, given out of order, add up as they are read to
# the whole run's bytes.
for k in 5 0 3 1 4 2; do
  "$sim" run --photons 1 "${seed[@]}" --first-photon $k --json single$k.json --depth-dose /dev/null >/dev/null
done
"$sim" run --photons 6 "${seed[@]}" --json six.json --depth-dose /dev/null >six.txt
"$sim" merge single5.json single0.json single3.json single1.json single4.json single2.json --json singles.json >singles.txt
check "one-photon records: the JSON of the whole run" cmp -s singles.json six.json
check "one-photon records: printed as the whole run" cmp -s singles.txt six.txt

# A merge holds one record and the sum, however many records it reads: 150
# copies of a record of one photon (other photon indices, the same sums)
# within an address space that holding them all would overflow. Skipped
# where the limit stops a merge of one, as under AddressSanitizer.
limit=80000  # KiB
if (ulimit -v $limit && exec "$sim" merge single0.json) >/dev/null 2>&1; then
  python3 - <<'PY'
text = open("single0.json").read()
assert text.count('"first": 0,') == 1
for k in range(150):
    open(f"copy{k}.json", "w").write(text.replace('"first": 0,', f'"first": {k},'))
PY
  (ulimit -v $limit && exec "$sim" merge copy*.json) >"$work/out" 2>"$work/err"
  check "150 dose records merge within $limit KiB" [ $? -eq 0 ]
  check "  adding up all their photons" grep -qx "incident: 150" "$work/out"
  rm -f copy*.json
fi

# The clock's generator tallies too, on its one sequence.
check "a clock run writes the image" status_is 0 "$sim" run --photons 300 --clock 12:34:56 --data "$data" \
  --exit-image clock.csv
check "  with a row per pixel" [ "$(wc -l <clock.csv)" -eq 3601 ]

# Records whose dose sums contradict themselves or the rest are refused,
# naming the place.
edit() {
  python3 - "$1" "$2" <<'PY'
import json, sys
j = json.load(open("a.json"))
d = j["dose"]
exec(sys.argv[2])
json.dump(j, open(sys.argv[1], "w"), indent=1)
PY
}
refused=(
  "voxel|d['voxels']['sums'][0] = str(int(d['voxels']['sums'][0]) + 1)|dose.voxels"
  "slab|d['slabs']['sums'][3] = str(int(d['slabs']['sums'][3]) + 1)|dose.slabs"
  "square|d['slabs']['squares'][3] = '0'; d['slabs']['sums'][3] = '5'|dose.slabs.squares[3]"
  "short|d['voxels']['sums'].pop()|dose.voxels.sums"
  "pixel|d['exit_image']['primary'][1830] += 1|dose.exit_image"
  "energy|d['exit_image']['scattered_energy']['sums'][0] = d['exit_image']['scattered_energy']['squares'][0] = '1'|dose.exit_image.scattered_energy.sums[0]"
  "incident|d['incident'] += 1|dose.incident"
  "phantom|d['phantom_cm']['width'] = -3|dose.phantom_cm.width"
  "unit|d['energy_unit_keV'] = 1|dose.energy_unit_keV"
  "field|d['field_cm']['width'] = 10|dose.field_cm.width: 10.0 differs from geometry.field_width_cm, 20.0"
  "fsd|d['focus_surface_distance_cm'] = 81|dose.focus_surface_distance_cm: 81.0 differs from geometry.focus_surface_distance_cm, 80.0"
  "thickness|d['phantom_cm']['thickness'] = 19.5|dose.phantom_cm.thickness: 19.5 differs from geometry.thickness_cm, 20.0"
  "nogeometry|del j['geometry']; d['phantom_cm']['height'] = 40|dose.phantom_cm.height: 40.0 differs from the desktop program's phantom_height_cm, 30.0"
  "key|d['exit_image']['pixel_cm'] = 0.5|dose.exit_image.pixel_cm: unknown key"
  "grid|d['phantom_cm'].update(width=1000, height=1000, thickness=50); j['geometry'].update(phantom_width_cm=1000, phantom_height_cm=1000, thickness_cm=50)|dose.phantom_cm: gives 50000000 voxels and 4000000 pixels, more than a run tallies (1048576 and 262144)"
)
for row in "${refused[@]}"; do
  IFS='|' read -r name statement place <<<"$row"
  edit "$name.json" "$statement"
  check "refused: $name" status_is 1 "$sim" merge "$name.json"
  check "  naming $place" grep -qF "$place" err
done
"$sim" run --photons 3500 "${seed[@]}" --first-photon 2500 --json plain_b.json >/dev/null
edit b_field.json "j.update(json.load(open('b.json'))); j['dose']['field_cm']['height'] = 10"
check "refused: a dose record of another field than its own" status_is 1 "$sim" merge a.json b_field.json
check "  naming what differs" grep -qF "b_field.json: dose.field_cm.height: 10.0 differs from geometry.field_height_cm" err
check "refused: a dose record with one without" status_is 1 "$sim" merge a.json plain_b.json
check "  saying which holds none" grep -q "plain_b.json holds no dose tally" err

# The largest records a run writes merge: grids of many voxels, or of many
# pixels; what a run cannot tally it refuses before it starts.
for geometry in "--phantom 100 --thickness 50 --exit-image /dev/null" "--phantom 256 --thickness 4 --depth-dose /dev/null"; do
  read -ra options <<<"$geometry"
  check "large grid $geometry: the runs write their records" \
    status_is 0 "$sim" run --photons 20 "${seed[@]}" "${options[@]}" --json large0.json
  "$sim" run --photons 20 --first-photon 20 "${seed[@]}" "${options[@]}" --json large1.json >/dev/null
  check "  which merge reads" status_is 0 "$sim" merge large0.json large1.json --json /dev/null
done
# --exit-picture PREFIX: three PNGs, where the build has the picture module.
if "$sim" run --photons 2000 "${seed[@]}" --exit-picture ex >/dev/null 2>err; then
  for name in radiograph scatter scatter-to-primary; do
    check "exit picture: $name is a PNG" bash -c "head -c 8 ex-$name.png | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a'"
  done
  check "exit picture: a clash with another output is refused" \
    status_is 2 "$sim" run --photons 10 "${seed[@]}" --exit-picture ex --json ex-scatter.png
  # Drawn to scale: the map's longer side near 480 pixels, a pixel cut short
  # by the phantom's face as wide as its part of a cell, and a scale bar
  # of 1, 2 or 5 times a power of ten cm under it, within the sheet.
  "$sim" run --photons 4000 "${seed[@]}" --phantom 0.6 --field 0.6 --exit-picture small >/dev/null
  "$sim" run --photons 500 "${seed[@]}" --phantom 0.01 --field 0.01 --exit-picture tiny >/dev/null
  check "exit picture: drawn to scale" python3 -B - "$(dirname "$0")" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from png_rows import read_png, runs
black = (0, 0, 0)
# prefix: the cells' widths along the bottom row of cells, the scale bar's length
for prefix, cells, bar in (("ex", None, 160),        # 30 cm, 8 pixels a cell: 10 cm
                           ("small", [400, 80], 160),  # 0.5 and 0.1 cm at 800 pixels a cm: 0.2 cm
                           ("tiny", [480], 96)):     # 0.01 cm at 48000 pixels a cm: 0.002 cm
    width, height, rows = read_png(prefix + "-radiograph.png")
    # The map's frame, from (19, 39): its left and right edges on the row
    # just above its bottom edge, which is the first black row below.
    bottom = next(y for y in range(41, height) if rows[y][20] == black and rows[y][100] == black)
    inside = [length for colour, length in runs(rows[bottom - 1][20:])]
    if cells:
        assert inside[:len(cells)] == cells, (prefix, inside[:4])
        assert rows[bottom - 1][20 + sum(cells)] == black, prefix
    drawn = next(length for colour, length in runs(rows[bottom + 21][20:]) if colour == black)
    assert drawn == bar and 20 + bar <= width, (prefix, drawn, width)
PY
  for p in /dev/null folder/ folder /dev/stdout; do
    mkdir -p folder
    check "exit picture: the prefix $p is refused" status_is 2 "$sim" run --photons 10 "${seed[@]}" --exit-picture "$p"
    check "  before the run, naming it" grep -qF -- "--exit-picture \"$p\"" err
  done
  check "  and nothing is made beside them" bash -c "! ls folder-* /dev/null-* 2>/dev/null | grep -q ."
else
  check "exit picture missing only without Qt" grep -q "no picture output" err
fi
check "exit picture: an empty prefix is refused" status_is 2 "$sim" run --photons 10 "${seed[@]}" --exit-picture ""

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
