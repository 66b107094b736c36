# Sourced by run_case.sh and record_case.sh with bin_dir, case_dir and work
# set: copies the case's files into the work folder, runs its setup, and
# sets program, args (the command line, one argument a line in the case's
# args file) and answers.
program=$(tr -d ' \n' < "$case_dir/program")
args=()
if [ -f "$case_dir/args" ]; then
  mapfile -t args < "$case_dir/args"
fi
if [ -d "$case_dir/files" ]; then
  cp -R "$case_dir/files/." "$work/"
fi
# A case may make large or special files in the work folder instead of
# keeping them; answers it makes there are taken from answers.generated.
if [ -f "$case_dir/setup.sh" ]; then
  (cd "$work" && bash "$case_dir/setup.sh")
fi
answers=/dev/null
[ -f "$case_dir/answers.txt" ] && answers="$case_dir/answers.txt"
if [ -f "$work/answers.generated" ]; then
  mv "$work/answers.generated" "${work}.answers"
  answers="${work}.answers"
fi
