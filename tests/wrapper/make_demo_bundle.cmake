# Makes a bundle folder BUNDLE whose code is MODULE and whose hosted plug-in
# (Resources/NAME.vst) is HOSTED, all as links: cmake -DBUNDLE=... -P this.
file(REMOVE_RECURSE "${BUNDLE}")
file(MAKE_DIRECTORY "${BUNDLE}/Contents/x86_64-linux" "${BUNDLE}/Contents/Resources")
file(CREATE_LINK "${MODULE}" "${BUNDLE}/Contents/x86_64-linux/${NAME}.so" SYMBOLIC)
file(CREATE_LINK "${HOSTED}" "${BUNDLE}/Contents/Resources/${NAME}.vst" SYMBOLIC)
