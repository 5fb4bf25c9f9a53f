# Unity builds: each target compiles its sources in batches, one compiler run including
# several .cpp files, so the Qt, standard-library, JSON and QCoro headers are parsed and their
# templates instantiated once per batch instead of once per file. It roughly halves the CPU
# time of a build from an empty compiler cache. ccache caches the batches as it does files.
#
# A file that defines a file-local name (anonymous namespace, static function or variable,
# macro) that another file of its target defines too cannot share a batch: it is listed in
# KESTROVE_UNITY_ALONE below and compiled on its own. `python3 scripts/unity_collisions.py
# build-tests/layers.json` finds them (it reads the layer graph a configured build writes);
# run it after adding a file whose local helpers may repeat a neighbour's, and paste its
# `--cmake` output here. Files with their own compile definitions are compiled alone anyway.
#
# -DKESTROVE_UNITY_BUILD=OFF builds a Debug build file by file (what touching one .cpp then rebuilds is
# that file only, and it checks that every file includes what it uses).
# Only Debug builds (the test build) batch by default: in an optimised build a batch changes
# what the compiler inlines, and the 200 x 10 matrix layout took 11.3 ms batched against 5.0 ms
# file by file. Release and the benchmarks keep the code they were measured with.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(_kestrove_unity_default ON)
else()
  set(_kestrove_unity_default OFF)
endif()
option(KESTROVE_UNITY_BUILD "Compile each target's sources in batches" ${_kestrove_unity_default})
set(KESTROVE_UNITY_BATCH 16 CACHE STRING "Sources per unity batch")
# The feature libraries hold the screens, and a new text of the catalogue rebuilds the
# batches that hold the screens using it: a batch of 16 tally or file screens took 34 s to
# compile, one of 8 25 s, one of 4 13-14 s, at the cost of a few more batches in a full build.
set(KESTROVE_UNITY_FEATURE_BATCH 4 CACHE STRING "Sources per unity batch of a feature library")

if(KESTROVE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KESTROVE_UNITY_BATCH})
endif()

# Files compiled on their own (paths from the top of the repository), by target.
set(KESTROVE_UNITY_ALONE
  # agent
  src/agent/answers/claims_guard.cpp
  src/agent/audit/data_audit_rules.cpp
  src/agent/audit/xlsx_cells.cpp
  src/agent/brief_blocks.cpp
  src/agent/checks/value_sources.cpp
  src/agent/engine/auto_router.cpp
  src/agent/tasks/task_list.cpp
  src/agent/tool_selection.cpp
  # features_academy
  src/features/academy/academy_screens.cpp
  src/features/academy/model3d/academy_3d_panel.cpp
  # features_assistant
  src/features/assistant/message_list.cpp
  src/features/assistant/task_result_card.cpp
  # features_auth
  src/features/auth/screens/confirm_email_screen.cpp
  # features_datasheets
  src/features/datasheets/widgets/add_edit_tubular_dialog.cpp
  # features_files
  src/features/files/services/zephyl_service.cpp
  src/features/files/widgets/brain_file_picker.cpp
  # features_kill_sheet
  src/features/kill_sheet/advanced/advanced_breakdown_sheet.cpp
  src/features/kill_sheet/advanced/advanced_surface_sheet_screen.cpp
  src/features/kill_sheet/painters/lite_well_schematic_painter.cpp
  src/features/kill_sheet/screens/lite_surface_sheet_screen.cpp
  src/features/kill_sheet/screens/surface_kill_sheet_screen.cpp
  src/features/kill_sheet/widgets/kill_sheet_detailed_breakdown.cpp
  src/features/kill_sheet/widgets/kill_sheet_input_dialogs.cpp
  src/features/kill_sheet/widgets/kill_sheet_results_widget.cpp
  src/features/kill_sheet/widgets/kill_sheet_section_cards.cpp
  src/features/kill_sheet/widgets/lite_breakdown_dialog.cpp
  src/features/kill_sheet/widgets/step_down_chart.cpp
  src/features/kill_sheet/widgets/step_down_section.cpp
  # features_mud_tanks
  src/features/mud_tanks/widgets/tank_formats.cpp
  src/features/mud_tanks/widgets/tank_type_selector.cpp
  # features_settings
  src/features/settings/widgets/about_dialog.cpp
  # features_shared
  src/features/shared/painters/schematic_bodies.cpp
  src/features/shared/painters/schematic_string.cpp
  # features_tallies
  src/features/tallies/calc/tally_math.cpp
  src/features/tallies/exports/tally_report.cpp
  src/features/tallies/inventory/inventory_sheets.cpp
  src/features/tallies/string_builder/string_report.cpp
  src/features/tallies/widgets/catalogue_picker.cpp
  src/features/tallies/widgets/look_sheet.cpp
  src/features/tallies/widgets/make_up_dialogs.cpp
  src/features/tallies/widgets/tally_dialogs.cpp
  src/features/tallies/widgets/tally_labels.cpp
  src/features/tallies/widgets/tool_type_picker.cpp
  # features_trip_sheet
  src/features/trip_sheet/grid/trip_grid_source.cpp
  src/features/trip_sheet/models/trip_pieces.cpp
  src/features/trip_sheet/screens/live_trip_header.cpp
  # kestrove_core
  src/core/ai/assistant_entry.cpp
  src/core/export/layout_sources.cpp
  src/core/export/report_docx.cpp
  src/core/export/report_pdf.cpp
  src/core/export/xlsx_calc.cpp
  src/core/export/xlsx_reader.cpp
  src/core/l10n/locale_controller.cpp
  src/core/routing/deferred_screens.cpp
  src/core/sheet_grid/formula.cpp
  src/core/sheet_grid/formula_functions.cpp
  src/core/sheet_grid/formula_text.cpp
  src/core/sheet_grid/sheet_grid_source.cpp
  src/core/sheet_grid/sheet_grid_view.cpp
  src/core/sheets/sheet_export.cpp
  src/core/startup/first_frame.cpp
  src/core/startup/startup_trace.cpp
  src/core/theme/app_style_sheet.cpp
  src/core/utils/expression.cpp
  src/core/utils/number_parser.cpp
  src/core/widgets/app_icons.cpp
  src/core/widgets/file_icons.cpp
  # runner_cloud
  runner/plugins/cloud/storage_client.cpp
  # tesk_highlight
  src/tesk_highlight/engine/regex.cpp
  src/tesk_highlight/languages/markup.cpp
  src/tesk_highlight/languages/others.cpp
  # tesk_latex
  src/tesk_latex/font/glyf.cpp
  src/tesk_latex/macros/extensions/mhchem.cpp
  src/tesk_latex/macros/extensions/packages.cpp
  src/tesk_latex/macros/extensions/physics.cpp
  src/tesk_latex/macros/extensions/si_numbers.cpp
  src/tesk_latex/macros/extensions/si_units.cpp
  src/tesk_latex/macros/extensions/siunitx.cpp
  src/tesk_latex/macros/fonts.cpp
  src/tesk_latex/macros/paired.cpp
  src/tesk_latex/macros/scanner.cpp
  src/tesk_latex/parser/arrays.cpp
  src/tesk_latex/parser/diagrams.cpp
  src/tesk_latex/parser/env_table.cpp
  src/tesk_latex/parser/environments.cpp
  src/tesk_latex/parser/handlers_spacing.cpp
  src/tesk_latex/parser/proofs.cpp
  src/tesk_latex/symbols/colors.cpp
  # tests_agent_memory
  tests/agent/memory/system_prompt_test.cpp
  # tests_core_export
  tests/core/export/layout_render_test.cpp
  # tests_core_files
  tests/core/files/qt_dialogs_test.cpp
  # tests_core_sheet_grid
  tests/core/sheet_grid/dialogs_ribbon_test.cpp
  tests/core/sheet_grid/formula_text_test.cpp
  tests/core/sheet_grid/grid_header_test.cpp
  tests/core/sheet_grid/grid_view_test.cpp
  tests/core/sheet_grid/selection_test.cpp
  # tests_core_units
  tests/core/units/unit_text_test.cpp
  # tests_core_widgets
  tests/core/widgets/number_field_test.cpp
  # tests_features_assistant
  tests/features/assistant/chat_panel_test.cpp
  tests/features/assistant/chat_text_test.cpp
  tests/features/assistant/greetings_test.cpp
  tests/features/assistant/reply_markup_test.cpp
  tests/features/assistant/reply_rendering_test.cpp
  tests/features/assistant/task_card_test.cpp
  # tests_features_kill_sheet
  tests/features/kill_sheet/schematic_painters_test.cpp
  tests/features/kill_sheet/sound_inputs_test.cpp
  tests/features/kill_sheet/surface_sheet_test.cpp
  # tests_features_settings
  tests/features/settings/notifications_test.cpp
  tests/features/settings/settings_dialogs_test.cpp
  # tests_features_shared
  tests/features/shared/screen_help_test.cpp
  # tests_features_tallies
  tests/features/tallies/string_build_screen_test.cpp
  tests/features/tallies/tallies_home_test.cpp
  tests/features/tallies/tally_fuzz_test.cpp
  # tests_features_trip_sheet
  tests/features/trip_sheet/trip_calc_test.cpp
  tests/features/trip_sheet/trip_cells_test.cpp
  tests/features/trip_sheet/trip_grid_source_test.cpp
  tests/features/trip_sheet/trip_hand_check_test.cpp
  tests/features/trip_sheet/trip_plan_test.cpp
  tests/features/trip_sheet/trip_sync_test.cpp
  # tests_l10n_screens
  tests/l10n/screens/screens_fit_test.cpp
  # tests_tesk_highlight
  tests/tesk_highlight/regex_test.cpp
  tests/tesk_highlight/scanner_test.cpp
  # tests_tesk_latex
  tests/tesk_latex/commands_test.cpp
  tests/tesk_latex/derivative_test.cpp
  tests/tesk_latex/diffcoeff_test.cpp
  tests/tesk_latex/environments_test.cpp
  tests/tesk_latex/layout_arrays_test.cpp
  tests/tesk_latex/layout_breaking_test.cpp
  tests/tesk_latex/layout_cd_test.cpp
  tests/tesk_latex/layout_constructions_test.cpp
  tests/tesk_latex/layout_diagrams_test.cpp
  tests/tesk_latex/layout_enclose_test.cpp
  tests/tesk_latex/layout_fills_test.cpp
  tests/tesk_latex/layout_geometry_test.cpp
  tests/tesk_latex/layout_hyphenation_test.cpp
  tests/tesk_latex/layout_marks_test.cpp
  tests/tesk_latex/layout_paragraph_test.cpp
  tests/tesk_latex/layout_proof_trees_test.cpp
  tests/tesk_latex/layout_small_boxes_test.cpp
  tests/tesk_latex/layout_substitutes_test.cpp
  tests/tesk_latex/layout_synthetic_test.cpp
  tests/tesk_latex/layout_words_test.cpp
  tests/tesk_latex/package_robustness_test.cpp
  tests/tesk_latex/package_table_test.cpp
  tests/tesk_latex/parser_rules_test.cpp
  tests/tesk_latex/parser_test.cpp
  tests/tesk_latex/physics_test.cpp
  tests/tesk_latex/robustness_test.cpp
  # tests_tesk_latex_font
  tests/tesk_latex/font/truetype_test.cpp
  # tests_vellum
  tests/vellum/incremental_test.cpp
  tests/vellum/inline_parser_test.cpp
  tests/vellum/robustness_test.cpp
  # tests_vellum_view
  tests/vellum_view/code_block_test.cpp
  tests/vellum_view/hold_reveal_test.cpp
  tests/vellum_view/md_components_test.cpp
  tests/vellum_view/paint_picture_test.cpp
  tests/vellum_view/renderer_test.cpp
  tests/vellum_view/streaming_test.cpp
  tests/vellum_view/tables_test.cpp
  # vellum_view
  src/vellum_view/services.cpp
  # A local name that meets a name from a header or a using-directive of an earlier file of
  # the batch (the script cannot see these: the compiler finds them).
  src/agent/tools/file_store_tools.cpp
  tests/support/google_stand_in.cpp
  tests/tesk_latex/layout_engine_test.cpp
  tests/tesk_latex/package_args_test.cpp
  tests/agent/service/engine_turn_test.cpp
  tests/features/tallies/ordered_map_test.cpp
)

# The targets defined in <dir> and the folders below it.
function(_kestrove_unity_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(s ${subdirs})
    _kestrove_unity_targets(${s} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Puts the sources that reach nlohmann's whole header (core/utils/json.h, directly or
# through a header) first in each batched target's source list, so that they fill as few
# batches as they can: a change to that header then rebuilds those batches only, where
# scattered through the list they would reach nearly every batch. The list comes from
# `tools/build/json_includes.py --reaching` when the build is configured; a file that
# starts or stops reaching the header keeps its place until the next configure.
function(_kestrove_unity_json_first dirs)
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(NOT Python3_Interpreter_FOUND)
    return()
  endif()
  set(tool ${CMAKE_SOURCE_DIR}/tools/build/json_includes.py)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tool})
  execute_process(COMMAND ${Python3_EXECUTABLE} ${tool} --reaching
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE reaching RESULT_VARIABLE failed)
  if(failed)
    message(WARNING "json_includes.py --reaching failed: unity batches keep their order")
    return()
  endif()
  string(STRIP "${reaching}" reaching)
  string(REPLACE "\n" ";" reaching "${reaching}")
  list(TRANSFORM reaching PREPEND ${CMAKE_SOURCE_DIR}/)
  set(targets "")
  foreach(d ${dirs})
    _kestrove_unity_targets(${d} found)
    list(APPEND targets ${found})
  endforeach()
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(unity ${t} UNITY_BUILD)
    get_target_property(sources ${t} SOURCES)
    if(NOT unity OR NOT sources)
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    # Four runs: JSON without texts, JSON with texts, texts without JSON, the rest. Each kind
    # stays together, and the screens that read the catalogue's texts share batches away from
    # the services, so a new text rebuilds screen batches only.
    set(json_plain "")
    set(json_texts "")
    set(texts "")
    set(rest "")
    foreach(s ${sources})
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
      set(uses_texts "")
      if(path MATCHES "\\.cpp$" AND EXISTS ${path})
        file(STRINGS ${path} uses_texts REGEX "^#include \"l10n/[a-z0-9_]+_texts\\.h\"" LIMIT_COUNT 1)
      endif()
      if(path IN_LIST reaching)
        if(uses_texts)
          list(APPEND json_texts ${s})
        else()
          list(APPEND json_plain ${s})
        endif()
      elseif(uses_texts)
        list(APPEND texts ${s})
      else()
        list(APPEND rest ${s})
      endif()
    endforeach()
    set_property(TARGET ${t} PROPERTY SOURCES ${json_plain} ${json_texts} ${texts} ${rest})
    if(NOT t MATCHES "^features_")
      continue()
    endif()
    # A feature library cuts each run into batches of its own, so no batch mixes two runs:
    # its screens are where the texts are read.
    get_target_property(size ${t} UNITY_BUILD_BATCH_SIZE)
    set_property(TARGET ${t} PROPERTY UNITY_BUILD_MODE GROUP)
    foreach(run json_plain json_texts texts rest)
      set(i 0)
      foreach(s ${${run}})
        get_source_file_property(alone ${s} TARGET_DIRECTORY ${t} SKIP_UNITY_BUILD_INCLUSION)
        if(NOT s MATCHES "\\.(cpp|cc|cxx)$" OR alone)
          continue()
        endif()
        math(EXPR batch "${i} / ${size}")
        set_source_files_properties(${s} TARGET_DIRECTORY ${t} PROPERTIES UNITY_GROUP "${t}_${run}_${batch}")
        math(EXPR i "${i} + 1")
      endforeach()
    endforeach()
  endforeach()
endfunction()

# Gives the feature libraries their smaller batches (KESTROVE_UNITY_FEATURE_BATCH).
function(_kestrove_unity_feature_batches dirs)
  foreach(d ${dirs})
    _kestrove_unity_targets(${d} found)
    foreach(t ${found})
      if(t MATCHES "^features_")
        set_property(TARGET ${t} PROPERTY UNITY_BUILD_BATCH_SIZE ${KESTROVE_UNITY_FEATURE_BATCH})
      endif()
    endforeach()
  endforeach()
endfunction()

# Marks the files above in every folder that defines targets (a source file's properties
# belong to the folder of the target); called at the end of the top-level CMakeLists.txt.
function(kestrove_unity_apply)
  if(NOT KESTROVE_UNITY_BUILD)
    return()
  endif()
  set(files "")
  foreach(f ${KESTROVE_UNITY_ALONE})
    list(APPEND files ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  set_source_files_properties(${files} DIRECTORY ${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  _kestrove_unity_feature_batches("${ARGN}")
  _kestrove_unity_json_first("${ARGN}")
endfunction()
