# Installs the build into a scratch prefix and checks that the program, the package tool, the
# patch tools, the extension module, the desktop entry and its icon land where desktops look for
# them, that the installed program finds its module for a game that names one, and that the
# installed patch builder finds the patch tool it builds on.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/nvq bin/nvq-pack bin/okra bin/okra-build bin/lyreup2 ${LIBDIR}/nvq/NVQ_lyre.so share/applications/nvq.desktop
        share/icons/hicolor/scalable/apps/nvq.svg)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "${file} was not installed")
  endif()
endforeach()
file(STRINGS ${PREFIX}/share/applications/nvq.desktop entry)
foreach(line "Exec=nvq %f" "Icon=nvq" "Type=Application")
  list(FIND entry "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()

# A game whose module is a Windows library: the installed program runs its own module instead.
set(game ${PREFIX}/game)
file(WRITE ${game}/nvq.ini "[GameData]\nStart=START.TXT\n[Debug]\nFilePack=0\n")
file(WRITE ${game}/MES/NVQEX.INI "TITLE=\"Installed\"\nSCREENSIZE=640,480\nMSGWND=0\nRESOURCE=\"MODULE.DLL\"\n")
file(WRITE ${game}/MES/MODULE.DLL "MZ")
file(WRITE ${game}/MES/START.TXT "x")
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${PREFIX}/settings
                        ${PREFIX}/bin/nvq --headless --exit-on-stop --timeout 60000 --log ${PREFIX}/run.log ${game}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
file(READ ${PREFIX}/run.log log)
if(NOT result EQUAL 0 OR NOT log MATCHES "loaded from ${PREFIX}/${LIBDIR}/nvq/NVQ_lyre.so")
  message(FATAL_ERROR "the installed program did not load its module (exit ${result}):\n${log}")
endif()

# Two packages, and a patch from the one to the other made by the installed tools alone.
file(WRITE ${PREFIX}/old/MES/START.TXT "old")
file(WRITE ${PREFIX}/new/MES/START.TXT "new")
foreach(version old new)
  execute_process(COMMAND ${PREFIX}/bin/nvq-pack create ${PREFIX}/${version}.dat ${PREFIX}/${version}
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the installed nvq-pack could not pack ${version}: ${result}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/okra-build --old ${PREFIX}/old.dat --new ${PREFIX}/new.dat --key "\\Test\\Game"
                        --target game.dat -o ${PREFIX}/patch
                RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_QUIET)
file(SIZE ${PREFIX}/bin/okra tool_size)
if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/patch)
  message(FATAL_ERROR "the installed okra-build made no patch (exit ${result}): ${err}")
endif()
file(SIZE ${PREFIX}/patch patch_size)
if(NOT patch_size GREATER tool_size)
  message(FATAL_ERROR "the patch (${patch_size} bytes) carries no data behind the tool (${tool_size} bytes)")
endif()
