# The fuzz targets and what each starts from; sourced by scripts/fuzz and
# scripts/fuzz-replay.
#
# Seeds: files of ../shared/testdata (relative to the repository's root)
# that the target reads; they are linked into <build>/seeds/<target>, never
# copied into the repository. The committed corpus tests/fuzz/corpus/<target>
# holds small inputs of our own, the regression inputs among them.

FUZZ_TARGETS=(igc gpx_track csv_track comparison_track pcgraph_barogram igc_signature ini_file
              openair airspace_limit cup_waypoints gpx_waypoints wpt_waypoints hotspots
              map_file geotiff dem_header dem_grid flymaster_packets garmin_records garmin_wptlink
              skytraq_log task_file pilots_csv mtk_log wintec_memory pmlr_stream topnav_transfer
              vollogger_answers vollogger_hex syride_flight digifly_memory
              flytec_memory iqav_memo pbr_answers compeo_airspace_answers
              wpt_readback)

fuzz_seed_globs() {
  case "$1" in
    igc|comparison_track|igc_signature) echo "igc/*.igc igc/*.IGC" ;;
    gpx_track|gpx_waypoints) echo "devices/*.gpx" ;;
    csv_track) echo "devices/*.csv" ;;
    openair) echo "openair/*.txt" ;;
    cup_waypoints) echo "waypoints/*.cup" ;;
    wpt_waypoints) echo "waypoints/*.wpt" ;;
    skytraq_log) echo "devices/skytraq.bin" ;;
    pbr_answers) echo "igc/2008-09-05-CGP-*.igc igc/0237.igc" ;;
    mtk_log) echo "devices/mtk_logger_bt-qt1000xt.bin" ;;
    *) echo "" ;;
  esac
}

# Text formats get a dictionary of their key words.
fuzz_dict() {
  local root; root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  local name
  case "$1" in
    igc|comparison_track|igc_signature) name=igc ;;
    gpx_track|gpx_waypoints) name=gpx ;;
    csv_track) name=csv ;;
    openair|airspace_limit) name=openair ;;
    cup_waypoints) name=cup ;;
    wpt_waypoints) name=wpt ;;
    hotspots) name=hotspots ;;
    map_file|ini_file) name=ini ;;
    pcgraph_barogram) name=pcgraph ;;
    dem_header) name=demheader ;;
    geotiff) name=tiff ;;
    vollogger_answers) name=vollogger ;;
    *) name= ;;
  esac
  [ -n "$name" ] && echo "$root/dict/$name.dict" || true
}

# Longest input tried: the big real files are cut to this for fuzzing.
fuzz_max_len() {
  case "$1" in
    # A TIFF may claim 10000 pixels per byte of the file: 4 KB stay below
    # half a gigabyte of picture.
    geotiff) echo 4096 ;;
    dem_grid|skytraq_log|pmlr_stream) echo 65536 ;;
    vollogger_hex) echo 4096 ;;
    airspace_limit) echo 256 ;;
    *) echo 8192 ;;
  esac
}

# Makes <build>/seeds/<target> with links to the target's testdata files and
# prints its path (empty folder when ../shared/testdata is absent).
fuzz_seed_dir() {
  local build="$1" target="$2"
  local root; root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  local data="$root/../shared/testdata" dir="$build/seeds/$target"
  rm -rf "$dir"; mkdir -p "$dir"
  if [ -d "$data" ]; then
    local g f
    for g in $(fuzz_seed_globs "$target"); do
      for f in "$data"/$g; do
        [ -f "$f" ] && ln -sf "$f" "$dir/$(basename "$f")"
      done
    done
  fi
  echo "$dir"
}
