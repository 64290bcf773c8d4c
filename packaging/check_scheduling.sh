#!/usr/bin/env bash
# The examples for scheduling tarvo, checked by the tools that read them:
#   systemd    systemd-analyze verifies tarvo@.service and tarvo@.timer as the
#              package installs them (tarvo in /usr/bin) with the drop-in of
#              tarvo(1), rates the service's exposure 2.0 or less, and the
#              service's command, run as the unit runs it for the instance
#              NET250, reports the bundled example;
#   logrotate  logrotate rotates the cron log with the example configuration.
# Answers 77 (skipped) when the tool is not installed.
# Usage: check_scheduling.sh systemd|logrotate BIN-DIR SOURCE-DIR
set -euo pipefail
what=$1
bin=$2
source=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The runs of tarvo keep their state here, not in the user's ~/.local/state.
export XDG_STATE_HOME="$tmp/state"
status=0

case $what in
systemd)
  command -v systemd-analyze >/dev/null || { echo "systemd-analyze is not installed (Debian: systemd)"; exit 77; }
  units=$source/examples/systemd
  # A root with the system's own units (the targets ours refer to), tarvo
  # and our units where the package puts them, and the drop-in of tarvo(1)
  # as "systemctl edit" writes it.
  root=$tmp/root
  mkdir -p "$root/usr/bin" "$root/usr/lib/systemd" "$root/etc/systemd/system/tarvo@NET250.service.d"
  for dir in /usr/lib/systemd/system /lib/systemd/system; do
    if [ -d "$dir" ]; then cp -r "$dir" "$root/usr/lib/systemd/"; break; fi
  done
  cp "$bin/tarvo" "$root/usr/bin/"
  cp "$units/tarvo@.service" "$units/tarvo@.timer" "$root/usr/lib/systemd/system/"
  dropin=$root/etc/systemd/system/tarvo@NET250.service.d/override.conf
  sed -n '/^\[Service\]$/,/^\.fi$/p' "$source/man/tarvo.1.in" | sed '$d' >"$dropin"
  grep -q '^ReadWritePaths=/' "$dropin" || { echo "tarvo(1) shows no drop-in with ReadWritePaths="; status=1; }
  # Any message (an unknown key, a command not found) is a fault.
  if ! systemd-analyze verify --man=no --root="$root" tarvo@NET250.service tarvo@NET250.timer \
      >"$tmp/verify" 2>&1 || [ -s "$tmp/verify" ]; then
    echo "systemd-analyze verify:"; cat "$tmp/verify"; status=1
  else
    echo "systemd-analyze verify: tarvo@NET250.service and tarvo@NET250.timer accepted"
  fi
  grep -qx 'Persistent=true' "$units/tarvo@.timer" || { echo "the timer is not persistent"; status=1; }
  grep -qx 'StateDirectory=tarvo' "$units/tarvo@.service" || { echo "no StateDirectory=tarvo"; status=1; }
  # The exposure systemd rates, with the drop-in and without it (root).
  for what in "with the drop-in" "without a drop-in"; do
    [ "$what" = "without a drop-in" ] && rm "$dropin"
    systemd-analyze security --offline=true --root="$root" tarvo@NET250.service >"$tmp/security" 2>&1 || true
    score=$(sed -n 's/^.*Overall exposure level for tarvo@NET250.service: \([0-9.]*\).*$/\1/p' "$tmp/security")
    echo "systemd-analyze security $what: ${score:-no score}"
    if [ -z "$score" ] || ! awk -v s="$score" 'BEGIN { exit !(s <= 2.0) }'; then
      grep -e '✗' -e 'Overall' "$tmp/security" || cat "$tmp/security"
      echo "the exposure is above 2.0"; status=1
    fi
  done

  # The service's command line for the instance NET250, in a copy of the
  # example standing for its WorkingDirectory.
  command=$(sed -n 's/^ExecStart=//p' "$units/tarvo@.service" | sed 's/%i/NET250/g')
  echo "ExecStart for tarvo@NET250: $command"
  cp -r "$source/examples/net250" "$tmp/work"
  touch -t 201405021200 "$tmp/work/NODELIST.122"
  touch -t 202412161200 "$tmp/work/NODELIST.351"
  read -r -a argv <<<"$command"
  if ! (cd "$tmp/work" && PATH="$bin:$PATH" "${argv[@]}" >"$tmp/run.out" 2>&1); then
    echo "the service's command failed:"; cat "$tmp/run.out"; status=1
  elif [ ! -s "$tmp/work/NET250.RPT" ]; then
    echo "the service's command made no report:"; cat "$tmp/run.out"; status=1
  fi
  ;;
logrotate)
  command -v logrotate >/dev/null || { echo "logrotate is not installed (Debian: logrotate)"; exit 77; }
  # The example with the log in the temporary directory and our own account.
  sed -e "s|/home/fido/log/tarvo.log|$tmp/log/tarvo.log|" \
      -e "s|su fido fido|su $(id -un) $(id -gn)|" \
      "$source/examples/logrotate.d/tarvo" >"$tmp/tarvo.conf"
  mkdir "$tmp/log"
  printf 'first run\n' >"$tmp/log/tarvo.log"
  chmod 640 "$tmp/log/tarvo.log"
  if ! logrotate --force --state "$tmp/state" "$tmp/tarvo.conf" >"$tmp/rotate.out" 2>&1 || [ -s "$tmp/rotate.out" ]; then
    echo "logrotate:"; cat "$tmp/rotate.out"; status=1
  fi
  # The old log kept (compressed from the next rotation on), a new empty
  # one with the old one's mode that the next cron run appends to.
  [ "$(cat "$tmp/log/tarvo.log.1" 2>/dev/null)" = "first run" ] || { echo "no tarvo.log.1 with the old log"; status=1; }
  [ -f "$tmp/log/tarvo.log" ] && [ ! -s "$tmp/log/tarvo.log" ] || { echo "no new empty tarvo.log"; status=1; }
  [ "$(stat -c %a "$tmp/log/tarvo.log")" = 640 ] || { echo "the new log lost its mode"; status=1; }
  ls -l "$tmp/log"
  ;;
*)
  echo "usage: check_scheduling.sh systemd|logrotate BIN-DIR SOURCE-DIR"; exit 2 ;;
esac
exit $status
