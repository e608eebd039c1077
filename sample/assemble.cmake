# Assembles the sample game's data trees, the way a game's data is made:
#   cmake -DSOURCE= -DTREE= -DPACKED= -DGENERATOR= -DRUNNER= -DPROGRAM= -DFFMPEG= -P assemble.cmake
# TREE receives the loose game; its packs then move to PACKED with the files
# that are never packed ("animdata.pck", "cfg.ini").
function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${TREE} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

# The packer runs in a runtime folder of its own, away from a game the
# developer may be running from the same account.
set(ENV{XDG_RUNTIME_DIR} ${TREE}-runtime)
file(REMOVE_RECURSE ${TREE} ${PACKED} ${TREE}-runtime)
file(MAKE_DIRECTORY ${TREE}-runtime)
file(MAKE_DIRECTORY ${TREE} ${PACKED})
file(COPY ${SOURCE}/Logic ${SOURCE}/data DESTINATION ${TREE})

# Pictures, sprites, font, sounds, music and the levels' walk maps.
run(${GENERATOR} ${TREE})
# The intro film: three seconds of the "life" pattern, in Motion JPEG.
run(${FFMPEG} -v error -y -f lavfi
    -i "life=s=320x240:mold=10:r=15:ratio=0.1:death_color=#101830:life_color=#90c0ff"
    -t 3 -c:v mjpeg -q:v 4 data/graphic/intro.avi)
file(WRITE ${TREE}/cfg.ini "[Language]\r\nEnglish = 1\r\n")

run(${RUNNER} --data ${TREE} ${SOURCE}/build_tree.lua)
foreach(kind sound music speech)
  if(kind STREQUAL "speech")
    set(folder speech)
  else()
    set(folder data/${kind})
  endif()
  run(${PROGRAM} -pack [${kind}.kre] [${folder}])
endforeach()
if(EXISTS ${TREE}/gsys.log)
  file(READ ${TREE}/gsys.log log)
  message(FATAL_ERROR "building the sample tree logged errors:\n${log}")
endif()

foreach(pack logic text animdesc graphic levels sound music speech)
  file(RENAME ${TREE}/${pack}.kre ${PACKED}/${pack}.kre)
endforeach()
# With "English = 1" in cfg.ini the program swaps in "speech_en.kre" as
# "speech.kre" at its first start (keeping the other as "speech_de.kre"): the
# sample has one voice, so both are the same pack.
file(COPY_FILE ${PACKED}/speech.kre ${PACKED}/speech_en.kre)
file(COPY ${TREE}/animdata.pck ${TREE}/cfg.ini DESTINATION ${PACKED})
# The levels also lie loose beside their pack, as a designer's copy has them:
# the editor lists and saves the folders on disk, and disk wins over the pack.
file(COPY ${TREE}/data/levels DESTINATION ${PACKED}/data)
# So do the appearance layers: the character editor lists them with a
# pattern ("*_head_*.sp*") that a pack's search does not take.
file(COPY ${TREE}/data/graphic/animdata DESTINATION ${PACKED}/data/graphic)
# The sources the data was made from are not part of the game.
file(REMOVE_RECURSE ${TREE}/src)
