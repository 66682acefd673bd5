# Where Kestrova is installed for the user who runs the scripts; sourced by them.
# The program folder holds the program, its manual and the user's library.
program_dir="$HOME/Kestrova"
# The desktop's per-user data: menu entries, icons, AppStream descriptions.
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}"
# The name of the desktop entry, icon and AppStream files (KESTROVA_DESKTOP_ID in CMakeLists.txt).
desktop_id=org.kestrova.Kestrova
