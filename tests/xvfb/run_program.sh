#!/bin/sh
# Starts the real program on a virtual X display in a copy of the start-up
# data tree, takes a screenshot of the screen while the game runs, and lets
# the game close itself; checks the status, the game's own capture and that
# the log holds no error and nothing was left allocated at exit.
#   run_program.sh KRE_EDIT STARTUP_TREE WORK_FOLDER
set -eu
program=$1
tree=$2
work=$3

rm -rf "$work"
mkdir -p "$work"
cp -r "$tree/." "$work/"
# The game runs for two seconds, captures its frame and closes.
cat >> "$work/Logic/Main/Game.lua" <<'LUA'
local update = Game.Update
function Game:Update()
  %update(self)
  self.started = self.started or GetSysTime()
  if GetSysTime() - self.started > 2000 and not self.done then
    self.done = 1
    GD_SaveScreen()
    KRE_Exit()
  end
end
LUA

cd "$work"
# A runtime folder and a profile of its own: a running copy of the program
# (or its lock) never meets this one.
mkdir -m 700 runtime
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
xvfb-run -a -s "-screen 0 1024x768x24" sh -c "
  \"$program\" -window &
  pid=\$!
  sleep 1
  import -window root screen.png || true
  wait \$pid
" > run.log 2>&1 || { cat run.log; echo "the program failed"; exit 1; }

test -f buf_0000.bmp || { cat run.log; echo "no capture of the game's frame"; exit 1; }
test -f screen.png || { echo "no screenshot"; exit 1; }
if [ -s gsys.log ]; then cat gsys.log; echo "errors were logged"; exit 1; fi
if [ -e memleaks.log ]; then cat memleaks.log; echo "blocks were left allocated at exit"; exit 1; fi
echo "program ok"
