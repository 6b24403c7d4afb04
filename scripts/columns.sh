# Sourced by the scripts that build and test, so that what they print fits
# 100 columns. fit_columns filters CMake's, Ninja's and CTest's output:
# CMake's "-- " lines, a Ninja stage's line and CTest's "Start" lines are cut
# with "...", CTest's result lines lose their run of dots and, where still
# too long, the middle of the test's name; every other line, a compiler's
# message among them, passes whole. `fitted CMD...` runs CMD through it, but
# for a build on a terminal, where Ninja's one status line fits already.
fit_columns() {
  perl -CS -ne 'BEGIN { $| = 1; $w = 100 }
    s/  # GetParam\(\) = \S*//;  # a parameterised test names its parameter twice
    if (/^( *\d+\/\d+ +Test +#\d+: )(\S+) \.+ *(.*)$/) {
      my ($head, $name, $tail) = ($1, $2, $3);
      $tail =~ s/ +/ /g;
      my $room = $w - length($head) - length($tail) - 1;
      if (length($name) > $room && $room > 20) {
        my $end = int(($room - 3) / 2);
        $name = substr($name, 0, $room - 3 - $end) . "..." . substr($name, -$end);
      }
      $_ = "$head$name $tail\n";
    } elsif (/^(\[\d+\/\d+\] |-- | *Start +\d+: )/ && length($_) > $w + 1) {
      $_ = substr($_, 0, $w - 3) . "...\n";
    }
    print;'
}

fitted() {
  if [ -t 1 ] && [ "${1:-}" = cmake ] && [ "${2:-}" = --build ]; then
    "$@"
  else
    "$@" | fit_columns
  fi
}
