# The disk previews: vortelix-sim run on a copy of the packed disk DISK with No Sound configured,
# its frames of the intro, the main screen and the credits written into OUT as PNGs.
# Run with -DSIM=vortelix-sim -DDISK=folder -DOUT=folder.
set(run ${OUT}/run)
file(REMOVE_RECURSE ${run})
file(MAKE_DIRECTORY ${run})
file(GLOB disk_files ${DISK}/*)
list(FILTER disk_files EXCLUDE REGEX "/VORTELIX\\.CFG$")
file(COPY ${disk_files} DESTINATION ${run})
# No Sound: 04 00 01 00 and -1 for port, IRQ and DMA, 44100 Hz, the device's own output mode.
execute_process(COMMAND printf "\\004\\000\\001\\000\\377\\377\\377\\377\\377\\377\\104\\254\\000\\000"
  OUTPUT_FILE ${run}/VORTELIX.CFG RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "disk preview: cannot write the configuration")
endif()
# The intro: the logo drawn white on the band, then in its own colours while it holds; the main
# screen with a line of the scroll text typed; Esc, and the credits while they hold.
execute_process(COMMAND ${SIM}
  --snap 196:${OUT}/intro-silhouette.png --snap 480:${OUT}/intro-logo.png
  --snap 1130:${OUT}/main-screen.png --key 1200:01 --snap 1800:${OUT}/credits.png
  --frames 1800 ${run}
  OUTPUT_QUIET RESULT_VARIABLE status)
file(REMOVE_RECURSE ${run})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "disk preview: vortelix-sim ended with ${status}")
endif()
