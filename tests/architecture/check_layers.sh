#!/usr/bin/env bash
# The layer rules of ARCHITECTURE.md ("Invariants"), checked over the #include lines of a tree:
#
#   core-no-widgets    link/, transducer/, velkor/core/, dimsal/core/, dimsal/poll/, sim/ and the
#                      platform_text part of platform/ include no QtWidgets header and no ui_*.h form
#   link-no-qt         link/ includes no Qt header at all
#   programs-apart     velkor/, dimsal/ and sim/ include no header (or form) of one another
#   panel-not-window   what a window opens over itself (dimsal/SettingsPanels.*,
#                      velkor/RegisterDialog.*) includes no header of that window
#
# Usage: check_layers.sh ROOT QTWIDGETS_DIR
#   ROOT           the source tree (the project's, or a fixture tree laid out the same way)
#   QTWIDGETS_DIR  the installed QtWidgets headers, e.g. /usr/include/x86_64-linux-gnu/qt6/QtWidgets;
#                  the Qt module folders beside it tell the other Qt headers
# Prints one line per include that breaks a rule (file:line, the include, the rule) and exits 1;
# exits 0 when none does, 2 when the tree or the Qt headers are not what the rules expect.
set -euo pipefail
shopt -s nullglob

if [ $# -ne 2 ]; then
    echo "usage: $0 ROOT QTWIDGETS_DIR" >&2
    exit 2
fi
root=${1%/}
widgets_dir=${2%/}
qt_root=$(dirname "$widgets_dir")
source_folders=()
for folder in link platform transducer velkor dimsal sim views; do
    [ -d "$root/$folder" ] && source_folders+=("$folder")
done

die() {
    echo "check_layers: $*" >&2
    exit 2
}

[ ${#source_folders[@]} -gt 0 ] || die "no source folders under $root"

# ---- what the installed Qt has: the QtWidgets headers, and the headers of every Qt module
# A missing or wrong folder would let every include pass, so it stops the check instead.
[ -f "$widgets_dir/QWidget" ] || die "$widgets_dir holds no QtWidgets headers"
declare -A widgets_header=() qt_header=()
for path in "$widgets_dir"/*; do
    [ -f "$path" ] && widgets_header[${path##*/}]=1
done
for path in "$qt_root"/Qt*/*; do
    [ -f "$path" ] && qt_header[${path##*/}]=1
done

# ---- the project's headers by file name (includes name them bare), and the Designer forms
declare -A headers_named=()  # file name -> the relative paths holding it, space-separated
while IFS= read -r rel; do
    name=${rel##*/}
    headers_named[$name]+="$rel "
done < <(cd "$root" && find "${source_folders[@]}" -type f \( -name '*.h' -o -name '*.hpp' \) | sort)
# ui_Name.h is generated from resources/<program>/Name.ui: it belongs to that program.
for path in "$root"/resources/*/*.ui; do
    rel=${path#"$root"/}
    name=${rel##*/}
    headers_named[ui_${name%.ui}.h]+="$rel "
done

# ---- the files of platform_text, as platform/CMakeLists.txt lists them (and their headers)
declare -A platform_text_file=()
while IFS= read -r source; do
    platform_text_file[platform/$source]=1
    platform_text_file[platform/${source%.*}.h]=1
done < <(sed -n '/add_library(platform_text/,/)/p' "$root/platform/CMakeLists.txt" 2>/dev/null \
    | grep -oE '[A-Za-z0-9_]+\.(cpp|h)')
[ ${#platform_text_file[@]} -gt 0 ] || die "no platform_text sources found in $root/platform/CMakeLists.txt"

# The program folder a project path belongs to: velkor, dimsal, sim, or nothing (sets `program`).
program_of() {
    case $1 in
    velkor/* | resources/velkor/*) program=velkor ;;
    dimsal/* | resources/dimsal/*) program=dimsal ;;
    sim/* | resources/sim/*) program=sim ;;
    *) program="" ;;
    esac
}

# The project headers an include names (sets `project`, space-separated): for a quoted include the
# includer's own folder first, as the compiler looks; else every header of that name whose path
# ends with what the include says, those of the includer's own program first.
resolve() {  # includer, delimiter, included
    local includer=$1 delimiter=$2 included=$3 candidate mine="" others=""
    local name=${included##*/}
    project=""
    if [ "$delimiter" = '"' ] && [ -f "$root/${includer%/*}/$included" ]; then
        project=$(realpath -m --relative-to="$root" "$root/${includer%/*}/$included")
        return
    fi
    program_of "$includer"
    local own=$program
    for candidate in ${headers_named[$name]:-}; do
        # A form's path is its .ui file's; any form of that name is a candidate.
        [[ $candidate == "$included" || $candidate == */"$included" || $name == ui_* ]] || continue
        program_of "$candidate"
        if [ -n "$own" ] && [ "$program" = "$own" ]; then mine+="$candidate "; else others+="$candidate "; fi
    done
    project=${mine:-$others}
    project=${project% }
}

is_core_library() {
    case $1 in
    link/* | transducer/* | velkor/core/* | dimsal/core/* | dimsal/poll/* | sim/*) return 0 ;;
    esac
    [ -n "${platform_text_file[$1]:-}" ]
}

# Both below take the include as written between its delimiters, and its project headers.
is_widgets_include() {
    local included=$1 project=$2
    [[ ${included##*/} == ui_*.h ]] && return 0
    [ -z "$project" ] || return 1
    [[ $included == QtWidgets || $included == QtWidgets/* ]] && return 0
    [[ $included != */* && -n ${widgets_header[$included]:-} ]]
}

is_qt_include() {
    local included=$1 project=$2
    [ -z "$project" ] || return 1
    [[ $included =~ ^Qt[A-Za-z0-9]*(/|$) ]] && return 0
    [[ $included != */* && -n ${qt_header[$included]:-} ]] && return 0
    # The class headers of Qt modules not installed here (QSerialPort) are named the same way.
    [[ $included =~ ^Q[A-Z][A-Za-z0-9]*$ ]]
}

broken=0
report() {  # file, line, include as written, rule id, what the rule says
    echo "$1:$2: $3: $5 [$4]"
    broken=$((broken + 1))
}

files=$(cd "$root" && find "${source_folders[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) | sort)
[ -n "$files" ] || die "no sources under $root"

include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]*)([>"])'
while IFS= read -r file; do
    program_of "$file"
    from=$program
    while IFS=: read -r line text; do
        [[ $text =~ $include_line ]] || continue
        delimiter=${BASH_REMATCH[1]}
        included=${BASH_REMATCH[2]}
        shown="#include $delimiter$included${BASH_REMATCH[3]}"
        resolve "$file" "$delimiter" "$included"
        [ -n "$project" ] && shown+=" ($project)"

        if is_core_library "$file" && is_widgets_include "$included" "$project"; then
            report "$file" "$line" "$shown" core-no-widgets "a core library includes no QtWidgets header"
        fi
        if [[ $file == link/* ]] && is_qt_include "$included" "$project"; then
            report "$file" "$line" "$shown" link-no-qt "link/ includes no Qt header at all"
        fi
        for target in $project; do
            program_of "$target"
            if [ -n "$from" ] && [ -n "$program" ] && [ "$from" != "$program" ]; then
                report "$file" "$line" "$shown" programs-apart "nothing under $from/ includes a header from $program/"
                break
            fi
        done
        window=
        case $file in
        dimsal/SettingsPanels.*) window=dimsal/MonitorDialog ;;
        velkor/RegisterDialog.*) window=velkor/ConfigDialog ;;
        esac
        if [ -n "$window" ]; then
            form=resources/${window%%/*}/${window#*/}.ui
            for target in $project; do
                if [[ $target == "$window.h" || $target == "$form" ]]; then
                    report "$file" "$line" "$shown" panel-not-window \
                        "a panel or dialog a window opens includes no header of that window; it works on the session"
                    break
                fi
            done
        fi
    done < <(grep -nE "$include_line" "$root/$file" || true)
done <<<"$files"

if [ "$broken" -gt 0 ]; then
    echo "$broken include(s) break the layer rules of ARCHITECTURE.md (Invariants)"
    exit 1
fi
