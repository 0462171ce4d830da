# What `cmake --install` puts in place besides the program and its window
# module (installed by cli/ and hosts/window/), and the two Debian packages
# CPack makes of it (`cpack -G DEB` in the build folder):
#   tyx-apply         the program with its terminal and headless hosts
#     bin/tyx-apply
#     share/man/man1/tyx-apply.1.gz              the manual page
#     share/doc/tyx-apply/copyright              licences and credits
#     lib/systemd/system/tyx-apply-telnet.socket  the door on a telnet port,
#     lib/systemd/system/tyx-apply-telnet@.service  disabled until enabled
#   tyx-apply-window  the window host, which alone needs SDL2
#     lib/tyx-apply/tyx-apply-window.so          loaded when a window opens
#     share/applications/tyx-apply.desktop       the desktop entry
#     share/icons/hicolor/NxN/apps/tyx-apply.png its icons, drawn from the logo
#     share/doc/tyx-apply-window/copyright
#   tyx-inbox         the group's inbox of applications
#     bin/tyx-inbox
#     share/man/man1/tyx-inbox.1.gz              its manual page
#     share/doc/tyx-inbox/copyright
#     lib/systemd/system/tyx-inbox-collect.path  collects the telnet door's
#     lib/systemd/system/tyx-inbox-collect.service  folder, disabled until enabled
# tyx-apply recommends tyx-apply-window, so a desktop gets the window and a
# server installed without recommends has no SDL at all; tyx-inbox suggests
# it for its own window. Each is an install component (program, window,
# inbox).
# Everything generated lives in the build tree.

include(GNUInstallDirs)

set(_tyx_source_root "${CMAKE_CURRENT_LIST_DIR}/..")
set(_tyx_release_dir "${CMAKE_BINARY_DIR}/generated/release")

# A manual page, docs/NAME.1.in with this build's version and date
# (SOURCE_DATE_EPOCH fixes the date for reproducible packages), compressed
# where gzip is, for the install component.
string(TIMESTAMP TYX_MAN_DATE "%Y-%m-%d" UTC)
find_program(TYX_GZIP gzip)
function(tyx_man_page name component)
  configure_file(${_tyx_source_root}/docs/${name}.1.in ${_tyx_release_dir}/${name}.1 @ONLY)
  if(TYX_GZIP)
    add_custom_command(
      OUTPUT ${_tyx_release_dir}/${name}.1.gz
      COMMAND ${TYX_GZIP} -9 -n -c ${_tyx_release_dir}/${name}.1 > ${_tyx_release_dir}/${name}.1.gz
      DEPENDS ${_tyx_release_dir}/${name}.1
      COMMENT "Compressing the manual page ${name}(1)")
    add_custom_target(${name}_man_page ALL DEPENDS ${_tyx_release_dir}/${name}.1.gz)
    install(FILES ${_tyx_release_dir}/${name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  else()
    install(FILES ${_tyx_release_dir}/${name}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  endif()
endfunction()
tyx_man_page(tyx-apply program)

install(FILES ${_tyx_source_root}/data/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)

# The inbox: its manual page, copyright and the units that collect the
# telnet door's folder.
if(TARGET tyx-inbox)
  tyx_man_page(tyx-inbox inbox)
  install(FILES ${_tyx_source_root}/data/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tyx-inbox
          COMPONENT inbox)
  set(TYX_UNIT_INBOX_BINARY tyx-inbox)
  configure_file(${_tyx_source_root}/data/tyx-inbox-collect.service.in ${_tyx_release_dir}/tyx-inbox-collect.service
                 @ONLY)
  install(FILES ${_tyx_source_root}/data/tyx-inbox-collect.path ${_tyx_release_dir}/tyx-inbox-collect.service
          DESTINATION lib/systemd/system COMPONENT inbox)
endif()

# The door on a telnet port: a socket unit and the service each connection
# starts. Nothing enables them; the sysop does.
if(TARGET tyx_host_door)
  # By name: systemd finds it in /usr/local/bin or /usr/bin, where
  # `cmake --install` and the package put it (the package's prefix is not
  # known when this build is configured).
  set(TYX_UNIT_BINARY tyx-apply)
  configure_file(${_tyx_source_root}/data/tyx-apply-telnet@.service.in ${_tyx_release_dir}/tyx-apply-telnet@.service
                 @ONLY)
  install(FILES ${_tyx_source_root}/data/tyx-apply-telnet.socket ${_tyx_release_dir}/tyx-apply-telnet@.service
          DESTINATION lib/systemd/system COMPONENT program)
endif()
if(TARGET tyx_window_module)
  install(FILES ${_tyx_source_root}/data/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tyx-apply-window
          COMPONENT window)
endif()

# The desktop entry starts the program in a window, so it and its icons come
# with the window host only. tools/icon_generator draws the menu screen with
# the program's own graphics screen and scales the logo into squares.
if(TARGET tyx_host_window AND NOT CMAKE_CROSSCOMPILING)
  install(FILES ${_tyx_source_root}/data/tyx-apply.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT window)

  set(TYX_ICON_SIZES 48 64 128 256)
  set(_tyx_icon_arguments)
  set(_tyx_icons)
  foreach(size IN LISTS TYX_ICON_SIZES)
    set(icon ${_tyx_release_dir}/icons/${size}x${size}/tyx-apply.png)
    list(APPEND _tyx_icon_arguments ${size} ${icon})
    list(APPEND _tyx_icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT window)
  endforeach()
  set(_tyx_icon_folders ${_tyx_icons})
  list(TRANSFORM _tyx_icon_folders REPLACE "/tyx-apply.png$" "")
  add_custom_command(
    OUTPUT ${_tyx_icons}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_tyx_icon_folders}
    COMMAND icon_generator ${_tyx_icon_arguments}
    DEPENDS icon_generator
    COMMENT "Drawing the icons from the logo"
    VERBATIM)
  add_custom_target(tyx_icons ALL DEPENDS ${_tyx_icons})
endif()

# The Debian packages.
set(CPACK_PACKAGE_NAME tyx-apply)
set(CPACK_PACKAGE_VENDOR TyX)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${_tyx_source_root}/LICENSE)
set(TYX_PACKAGE_MAINTAINER "TyX <${TYX_CONTACT1_EMAIL}>"
    CACHE STRING "Maintainer of the Debian packages (name <e-mail>)")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TYX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies come from the libraries each package's binaries link
# (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME tyx-apply)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION [[the application program of TyX
The application program of TyX, rebuilt for today's machines: the group's
logo and a three-item menu on a 640x480, 16-colour screen, a questionnaire
on an 80x50 colour text console where every prompt is typed out by a colour
fade, and the report apply.nfo to send in. It runs on a terminal (also over
SSH) or headless for scripted runs; tyx-apply-window adds the window.]])
set(CPACK_COMPONENTS_ALL program)

if(TARGET tyx_window_module)
  list(APPEND CPACK_COMPONENTS_ALL window)
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS tyx-apply-window)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME tyx-apply-window)
  # Added to what dpkg-shlibdeps finds (SDL2): the program that loads it,
  # and the libdecor plugin that draws the title bar on Wayland compositors
  # that draw none (libdecor only recommends it, and a machine installed
  # without recommends would fall back on no decorations, saying so on stderr).
  set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS
      "tyx-apply (= ${PROJECT_VERSION}), libdecor-0-plugin-1-cairo | libdecor-0-plugin-1")
  set(CPACK_DEBIAN_WINDOW_DESCRIPTION [[the application program of TyX in a desktop window
The window host of tyx-apply: the whole program in a window that looks like
a VGA monitor showing it, every mode scaled sharply into the same 4:3
picture; with a desktop entry and icons. It needs SDL2, which tyx-apply on
a terminal or headless does not.]])
endif()
if(TARGET tyx-inbox)
  list(APPEND CPACK_COMPONENTS_ALL inbox)
  set(CPACK_DEBIAN_INBOX_PACKAGE_NAME tyx-inbox)
  set(CPACK_DEBIAN_INBOX_PACKAGE_SUGGESTS tyx-apply-window)
  set(CPACK_DEBIAN_INBOX_DESCRIPTION [[the TyX group's inbox of applications
The inbox of the applications that tyx-apply writes: collected from a
board door's folders, SSH login folders, ZIP archives and mail (Maildirs
and mboxes, the report attached or pasted into the text), kept in one
SQLite database with every source, vote, note and change, and read, voted
on and decided in a full-screen inbox on a terminal, over SSH, as a board's
door or headless, or from the command line; exported as CSV or JSON Lines.
With tyx-apply-window it runs in a window too.]])
endif()
include(CPack)

unset(_tyx_source_root)
unset(_tyx_release_dir)
