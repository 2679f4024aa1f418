#!/bin/sh
# The instructions of one iteration of the unit's benchmarks, counted with callgrind. Each benchmark
# runs n and then 2n times, one iteration each time, and callgrind counts only inside the function
# that makes up the iteration. The difference of the two counts, divided by n, leaves out whatever
# happens once in a process, such as reading a workbook for the first time.
#
#   benchmarks/count_instructions.sh [program [regular expression for the benchmarks]]
set -eu

program=${1:-build/benchmarks/unit_benchmarks}
selected=${2:-.}
n=4

# Each benchmark, and the functions that make up its iteration.
iterations='workbook_floor *read_from_scratch(*
design_by_instantiation *size_in_new_instance(*
design_by_reset *size_after_reset(*
reevaluation *evaluate_again(*
current_value *read_current_value(*
table_lookup/100 *look_up_next(*
table_lookup/100000 *look_up_next(*
workbook_read/2000 *Roots::read_all(*
workbook_read/200000 *Roots::read_all(*
workbook_read_again/2000 *Roots::read_all(*
workbook_read_again/200000 *Roots::read_all(*'

# The instructions that benchmark $1 executes inside the functions that $2 matches when it runs $3
# times.
collected() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --collect-atstart=no \
    --toggle-collect="$2" "$program" --benchmark_filter="^$1\$" \
    --benchmark_min_time=1e-9 --benchmark_repetitions="$3" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}

printf '%-28s %14s\n' benchmark instructions
echo "$iterations" | grep -E -- "^($selected)" | while read -r benchmark function; do
  once=$(collected "$benchmark" "$function" "$n")
  twice=$(collected "$benchmark" "$function" $((2 * n)))
  printf '%-28s %14d\n' "$benchmark" $(((twice - once) / n))
done
