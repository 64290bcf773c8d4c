# Sourced by the posting benchmarks: whole runs of the built tarvo that post
# the bundled example's report (net 2:250 between the 2014 and the 2024
# edition) into a base of the caller's choice.
#   job_setup DIR          the example's editions and texts in DIR
#   job_config CFG FORMAT BASE
#                          a configuration posting echomail into BASE
#   median_run CFG RUNS [PREPARE]
#                          median wall time in microseconds of RUNS runs of
#                          tarvo CFG in the current directory; the command
#                          PREPARE, when given, runs before each (untimed)

job_setup() {
  for f in NODELIST.122 NODELIST.351 TOP.TXT BOTTOM.TXT; do
    cp "$src/examples/net250/$f" "$1/"
  done
  touch -t 201405021200 "$1/NODELIST.122"
  touch -t 202412161200 "$1/NODELIST.351"
}

job_config() {
  "$tarvocfg" --set "$1" "description=British Net - Nodelist Changes" \
    zoneNumber=2 netNumber=250 nodelistPath=NODELIST topFile=TOP.TXT bottomFile=BOTTOM.TXT \
    outputFile=NET250.RPT "messageBase=$3" "messageFormat=$2" messageType=1 messageFrom=Tarvo \
    messageTo=All "originLine=British Net" originAddress=2:250/0 sendMessage=1
}

median_run() {
  : > run-times
  i=0
  while [ "$i" -lt "$2" ]; do
    if [ -n "$3" ]; then eval "$3"; fi
    t0=$(date +%s%N)
    "$tarvo" "$1" > run-out
    t1=$(date +%s%N)
    if ! grep -q '^Sending message (.*) ... Finished!$' run-out; then
      echo "tarvo did not post:" >&2
      cat run-out >&2
      exit 1
    fi
    echo $(( (t1 - t0) / 1000 )) >> run-times
    i=$((i + 1))
  done
  sort -n run-times | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}
