// The tool declarations the models see, as data: the registry tools, the older
// function-calling tools, and the fuller schemas that only the Gemini form receives, each
// under its tool's id. Read once by tool_declarations.cpp.

#include "agent/service/tool_declarations_data.h"

namespace tooldecl {

// Row order is the order in which the tools are sent. A text has no "name" key, since declared()
// adds it from the row's id. Inside R"j(...)j" a backslash-n stays as two characters and becomes a
// line break only when the JSON is parsed; the text must not contain the closing )j" sequence.
// Each text must be strict JSON: one trailing comma would leave the tool with just its name. The
// "required" lists are also what requiredOf() reports, so editing one changes more than what the
// model sees.
const Declaration kRegistryTexts[] = {
    {agenttools::askUser, R"j({
  "description": "Ask the user for a single missing input required to complete a task.\nCall this tool once per missing input — never ask multiple questions at once.\nAlways report how many inputs you have collected so far and how many are required total.\nThe question field must be a natural, conversational question — not a raw field name.",
  "input_schema": {
    "type": "object",
    "properties": {
      "question": {
        "type": "string",
        "description": "The natural language question to show the user"
      },
      "field_name": {
        "type": "string",
        "description": "The exact tool input field this question is collecting e.g. sidpp"
      },
      "options": {
        "type": "array",
        "description": "Two to four short, safe choices. Do not include Other; the UI adds it.",
        "items": {"type": "string"}
      },
      "collected_count": {
        "type": "integer",
        "description": "How many required inputs have been collected so far including this one"
      },
      "total_required": {
        "type": "integer",
        "description": "Required tool fields minus the fields already known from memory minus the fields already collected this turn (a tool with 7 required fields of which 1 is known from memory: total_required 6). collected_count starts at 0 and goes up by one after each successful answer."
      }
    },
    "required": ["question", "field_name", "options", "collected_count", "total_required"]
  }
})j"},
    {agenttools::navigateAndFill, R"j({
  "description": "Fill the Advanced Kill Sheet live in front of the user and calculate it: ONE call with screen \"advanced_kill_sheet\" and every value you have in known_fields.\nHeading: well_name, rig_name (as the user wrote them).\nDepth and geometry: tvd, md, shoe_tvd, shoe_md, hole_size, casing_od, casing_id. Mud: mud_weight_original.\nFormation strength, whichever the user has: lot_pressure, shoe_test_mw, formation_fracture_gradient.\nShut-in: sidpp, sicp, pit_gain, shut_in_time.\nDrill string: dp_od, dp_id, dp_length, dp_capacity, hwdp_od, hwdp_id, hwdp_length, hwdp_capacity, dc_od, dc_id, dc_length, dc_capacity (a bbl/ft capacity alone is enough; the ID is optional).\nPump: slow_circ_rate (psi), spm, strokes_per_bbl, pump_output (bbl/stk).\nA liner or several casings go in casing_sections, top to bottom, each {type: Casing|Liner, od, id, shoe_md, shoe_tvd?, top_md?}; top_md is the top of a liner, and a casing above a liner ends at the liner top.\nA mixed string (tubing, crossovers, tools, two pipe sizes) goes in string_components, bottom to top, each {type, description, joints?, od, id|capacity_bbl_per_ft, length}.\nStatus \"check_with_user\" means nothing was filled: ask the user about each finding, then call again corrected or with user_confirmed_values true.\nThe screen fills each section one by one, presses Calculate and returns calculated_results (kill_mud_weight_ppg, initial/final_circulating_pressure_psi, maasp_psi, volumes, strokes), step_down_per_100 and missing_inputs.\nIf missing_fields is not empty: ask_user for them, then call again with sheet \"current\" and only the new values.\nA new job is a new sheet; the app saves the open one first and says so in the result (saved_first).\nOther services use their own tools: calculate_hole_volumes, calculate_mud_pump, convert_units, calculate_formula, manage_trip_sheet, display_mud_tanks, manage_mud_tanks, manage_tally, perform_action.",
  "input_schema": {
    "type": "object",
    "properties": {
      "screen": {
        "type": "string",
        "description": "Which screen to navigate to",
        "enum": [
          "advanced_kill_sheet", "advanced_kill_sheet_drill_string", "advanced_kill_sheet_pump"
        ]
      },
      "known_fields": {
        "type": "object",
        "description": "A map of field keys to their values. Do not include calculated results like kill_mud_weight."
      },
      "missing_fields": {
        "type": "array",
        "description": "Field keys the agent still needs from the user",
        "items": {"type": "string"}
      },
      "context": {
        "type": "string",
        "description": "Brief description of what the agent is doing"
      },
      "sheet": {
        "type": "string",
        "description": "new | current (the sheet in hand) | a saved sheet name. Omit: the app decides."
      },
      "user_confirmed_values": {"type": "boolean"}
    },
    "required": ["screen", "known_fields", "missing_fields"]
  }
})j"},
    {agenttools::extractDocumentData, R"j({
  "description": "Extract structured data from photos in this chat with Gemini Vision, which reads tables better than you do. Use it BEFORE reading an image yourself.\nEach new photo is read once (or the one named by file_name); a photo read before returns its saved data at no cost.\ndocument_type: table (tallies, lists; tables get ids like \"photo.jpg#t1\"), kill_sheet (depths, capacities, shut-in pressures), mud_tank_diagram (tanks: name, total capacity, bbl/inch, bbl/foot, and a layout as normalized 0-1 boardX/boardY/boardWidth/boardHeight), well_data, general (label-value pairs, tables).\nAfterwards check the values against each other, do the user's task with them and flag doubtful values in your result instead of asking.",
  "input_schema": {
    "type": "object",
    "properties": {
      "document_type": {
        "type": "string",
        "description": "Default: kill_sheet",
        "enum": ["table", "kill_sheet", "mud_tank_diagram", "well_data", "general"]
      },
      "file_name": {"type": "string", "description": "One photo only"}
    },
    "required": []
  }
})j"},
    {agenttools::manageMudTanks, R"j({
  "description": "Mud tank systems. Actions:\n- create_system: creates a new mud tank system with one or more tanks, then navigates into the system so the user sees all tanks.\n- navigate_to_system: opens an existing system by name or id.\n- list_systems: lists all systems.\n- delete_system: deletes a system by id.\ncreate_system input: system_name (e.g. \"Active Mud System\") and tanks, each {name, total_capacity (bbl; optional if length, width and depth are given), capacity_per_ft (bbl/foot; preferred, the direct value from a diagram), capacity_per_in (bbl/inch; the alternative, times 12 gives per foot), length, width, depth (ft, optional; depth is total_capacity / capacity_per_ft when missing), mud_type_id (optional: wbm | obm | brine | water | base_oil | other), weight (optional, ppg), viscosity (optional, sec), is_active (optional), current_volume and dead_volume (optional, bbl), boardX, boardY, boardWidth, boardHeight (optional normalized board position and size, 0.0 to 1.0)}.\ncapacity_per_ft and total_capacity are required whenever they were read from a diagram.\nWhen the image or document shows the tanks' layout, give the four board values for every tank as accurate normalized bounding boxes: the top-left of the whole tank schematic is (0.0, 0.0) and its bottom-right (1.0, 1.0); list the tanks in the order they appear in the diagram.",
  "input_schema": {
    "type": "object",
    "properties": {
      "action": {
        "type": "string",
        "description": "What to do",
        "enum": ["create_system", "navigate_to_system", "list_systems", "delete_system"]
      },
      "system_name": {
        "type": "string",
        "description": "Name of the system (for create or navigate)"
      },
      "system_id": {"type": "string", "description": "System id (for navigate or delete)"},
      "user_confirmed_values": {"type": "boolean"},
      "tanks": {
        "type": "array",
        "description": "Array of tank specs",
        "items": {
          "type": "object",
          "properties": {
            "name": {"type": "string"},
            "capacity_per_ft": {"type": "number"},
            "total_capacity": {"type": "number"},
            "length": {"type": "number"},
            "width": {"type": "number"},
            "depth": {"type": "number"},
            "boardX": {
              "type": "number",
              "description": "CRITICAL: Normalized X position (0.0 to 1.0)"
            },
            "boardY": {
              "type": "number",
              "description": "CRITICAL: Normalized Y position (0.0 to 1.0)"
            },
            "boardWidth": {
              "type": "number",
              "description": "CRITICAL: Normalized width (0.0 to 1.0)"
            },
            "boardHeight": {
              "type": "number",
              "description": "CRITICAL: Normalized height (0.0 to 1.0)"
            }
          }
        }
      }
    },
    "required": ["action"]
  }
})j"},
    {agenttools::killSheetState, R"j({
  "description": "Read the FULL current state of the Advanced Kill Sheet: all input values (depths, mud weight, shut-in, geometry, drill string, pump), all calculated results (KMW, ICP, FCP, MAASP, volumes, strokes), the step-down schedules (per 100 strokes AND per 1/10th), the validation status (what is missing or invalid) and the geometry breakdown (casings, holes, drill strings, annulars).\nUse it to verify the data after filling against what the user gave, to read results back to present them, to check for errors or missing data before calculating, and to get the step-down schedule for the chat.\nAlways call it after filling.",
  "input_schema": {
    "type": "object",
    "properties": {
      "include_step_down": {
        "type": "boolean",
        "description": "Include step-down schedules in response (default true)"
      },
      "include_geometry": {
        "type": "boolean",
        "description": "Include detailed geometry breakdown (default true)"
      }
    },
    "required": []
  }
})j"},
    {agenttools::manageKillSheet, R"j({
  "description": "Saved kill sheets. Actions:\n- save: save the current kill sheet with a name; returns a confirmation.\n- load: load a saved kill sheet by name; fills the UI.\n- delete: delete a saved kill sheet by name.\n- list: all saved kill sheets with metadata.\n- new: clear the current kill sheet to start fresh.\n- export: the current kill sheet as PDF, Excel or text summary.\nWhen the user gives new kill sheet data while one is loaded, ask whether to save the current one first, then clear and fill the new data.\nWhen the user asks about a previous kill sheet, call list, then offer to load, edit, delete or export.",
  "input_schema": {
    "type": "object",
    "properties": {
      "action": {
        "type": "string",
        "description": "What to do with the kill sheet",
        "enum": ["save", "load", "delete", "list", "new", "export"]
      },
      "name": {"type": "string", "description": "Sheet name (for save, load, delete)"},
      "format": {
        "type": "string",
        "description": "Export format (for export action)",
        "enum": ["pdf", "excel", "text"]
      }
    },
    "required": ["action"]
  }
})j"},
    {agenttools::tripSheet, R"j({
  "description": "Work on the ACTIVE trip sheet (set it up first with perform_action fill_trip_sheet). Rows are depth steps.\n- add_row: tank_volume_bbl (trip tank reading) on the next row, or on row_number (0 = baseline) or the row at bit_depth_ft (added if new); refill_bbl (refill POOH, dump RIH), mode, direction (turning runs back from that depth).\n- display / calculate_gain_loss: rows, totals and status (plus = mud lost to the well).",
  "input_schema": {
    "type": "object",
    "properties": {
      "action": {
        "type": "string",
        "description": "What to do with the trip sheet",
        "enum": ["add_row", "display", "calculate_gain_loss"]
      },
      "row_number": {"type": "integer"},
      "bit_depth_ft": {"type": "number"},
      "tank_volume_bbl": {"type": "number"},
      "refill_bbl": {"type": "number"},
      "mode": {"type": "string", "enum": ["dry", "wet"]},
      "direction": {"type": "string", "enum": ["pooh", "rih"]},
      "display": {
        "type": "string",
        "enum": ["app", "chat_only"],
        "description": "chat_only only if the user asked not to open the app."
      }
    },
    "required": ["action"]
  }
})j"},
    {agenttools::holeVolumes, R"j({
  "description": "Build the well on the Hole Volumes screen and press Calculate in front of the user. Returns the screen's results: string capacity, annulus volume, total system volume, open-hole annulus and, when mud pumps are given, strokes and minutes surface-to-bit, bottoms-up and total circulation.\nPreferred input: well_sections TOP to BOTTOM, each {type: Casing|Casing Liner|Open Hole, od, id, md, tvd?, top_md?, capacity_bbl_per_ft?} (an open hole uses od = hole size); and string_components BOTTOM to TOP, each {type: Drill Collar|HWDP|Drill Pipe|Tubing, od, id, length, capacity_bbl_per_ft?, displacement_bbl_per_ft?, joints?, description?}.\nStatus \"check_with_user\": ask the user, then call again corrected or with user_confirmed_values true.\nShortcut for one open hole with drill pipe and drill collars: hole_size_in, dp_od_in, dp_id_in, dp_length_ft, dc_od_in, dc_id_in, dc_length_ft (plus casing_id_in, casing_length_ft).",
  "input_schema": {
    "type": "object",
    "properties": {
      "well_sections": {"type": "array", "items": {"type": "object"}},
      "string_components": {"type": "array", "items": {"type": "object"}},
      "mud_pumps": {
        "type": "array",
        "description": "[{name, output_bbl_per_stroke, spm}]",
        "items": {"type": "object"}
      },
      "hole_size_in": {"type": "number"},
      "dp_od_in": {"type": "number"},
      "dp_id_in": {"type": "number"},
      "dp_length_ft": {"type": "number"},
      "dc_od_in": {"type": "number"},
      "dc_id_in": {"type": "number"},
      "dc_length_ft": {"type": "number"},
      "casing_id_in": {"type": "number"},
      "casing_length_ft": {"type": "number"},
      "user_confirmed_values": {"type": "boolean"},
      "display": {
        "type": "string",
        "enum": ["app", "chat_only"],
        "description": "chat_only only if the user asked not to open the app."
      }
    },
    "required": []
  }
})j"},
    {agenttools::mudPump, R"j({
  "description": "Mud pump calculations using the app's pump formulas.\n- pump_output: opens a new (unsaved) pump on the Mud Pump screen with the liner, stroke and efficiency filled; the screen shows bbl/stk and gal/stk.\n- circulating_time: fills the \"Pumping / Spotting / Displacing Time\" formula screen.\n- strokes_to_displace: no dedicated screen; for strokes on a real well prefer calculate_hole_volumes with mud_pumps.",
  "input_schema": {
    "type": "object",
    "properties": {
      "calculation_type": {
        "type": "string",
        "enum": ["pump_output", "strokes_to_displace", "circulating_time"]
      },
      "pump_type": {"type": "string", "enum": ["triplex", "duplex"]},
      "liner_diameter_in": {"type": "number"},
      "stroke_length_in": {"type": "number"},
      "rod_diameter_in": {"type": "number", "description": "Duplex only"},
      "pump_efficiency_pct": {"type": "number", "description": "Pump efficiency 0-100"},
      "strokes_per_min": {"type": "number"},
      "volume_to_displace_bbl": {"type": "number"},
      "pump_output_bbl_per_stroke": {"type": "number"},
      "user_confirmed_values": {"type": "boolean"},
      "display": {
        "type": "string",
        "enum": ["app", "chat_only"],
        "description": "chat_only only if the user asked not to open the app."
      }
    },
    "required": ["calculation_type"]
  }
})j"},
    {agenttools::tally, R"j({
  "description": "Builds+saves the tally screen; mode new|set|append|save. rows bottom-up {type,length_ft,count}; string: parts {kind,title,pipe,rows}|{saved_name}",
  "input_schema": {
    "type": "object",
    "properties": {
      "kind": {"type": "string", "enum": ["bha", "dp", "casing", "string"]},
      "mode": {"type": "string"},
      "rows": {"type": "array", "items": {"type": "object"}},
      "header": {"type": "object"},
      "parts": {"type": "array", "items": {"type": "object"}}
    },
    "required": ["kind"]
  }
})j"},
    {agenttools::showMudTanks, R"j({
  "description": "Open the Mud Tanks screen and return current tank levels, or record a new reading (volume, mud weight) on a tank by name and show it.",
  "input_schema": {
    "type": "object",
    "properties": {
      "action": {"type": "string", "enum": ["display_current", "record_reading"]},
      "tank_id": {"type": "string", "description": "Tank name or id"},
      "volume_bbl": {"type": "number"},
      "mud_weight_ppg": {"type": "number"},
      "display": {
        "type": "string",
        "enum": ["app", "chat_only"],
        "description": "chat_only only if the user asked not to open the app."
      }
    },
    "required": ["action"]
  }
})j"},
    {agenttools::convertUnits, R"j({
  "description": "Convert a value on the Unit Converter screen (the screen opens with the category, units and value filled). Use unit symbols as shown in the app, e.g. ppg, SG, psi, bar, kPa, ft, m, bbl, m³, gal, gpm, lbs, kN.",
  "input_schema": {
    "type": "object",
    "properties": {
      "value": {"type": "number"},
      "from_unit": {"type": "string"},
      "to_unit": {"type": "string"},
      "display": {
        "type": "string",
        "enum": ["app", "chat_only"],
        "description": "chat_only only if the user asked not to open the app."
      }
    },
    "required": ["value", "from_unit", "to_unit"]
  }
})j"},
    {agenttools::createCustomTab, R"j({
  "description": "Build the user a custom tab (their own tool) in the app and open it, when they need a calculation or tool the app does not have (e.g. marble or another weighting material instead of barite) and have agreed to have it set up.\nblocks, in order, each one of:\n- {type:\"calculator\", title, description?, inputs:[{key,label,unit?,default?}], outputs:[{key,label,unit?,expression,decimals?}]}: an expression uses input keys and earlier output keys with + - * / ^ ( ); keys are lower_snake_case;\n- {type:\"formula\", title}: the exact title from the Formulas library;\n- {type:\"converter\", from, to}: unit symbols, e.g. ppg, SG;\n- {type:\"shortcut\", route}: e.g. /mud_tanks, /volumes, /kill_sheet;\n- {type:\"note\", text}.",
  "input_schema": {
    "type": "object",
    "properties": {
      "name": {"type": "string"},
      "icon": {
        "type": "string",
        "description": "calculate | science | water_drop | functions | speed | layers"
      },
      "blocks": {"type": "array", "items": {"type": "object"}}
    },
    "required": ["name", "blocks"]
  }
})j"},
    {agenttools::formula, R"j({
  "description": "Open a formula from the app's Formulas screen, fill its variables and show the result.\nformula_name: the formula title as in the app, e.g. \"Hydrostatic Pressure (psi)\", \"Kill Mud Density (ppg)\", \"MAASP (psi)\", \"Annular Velocity (ft/min)\", \"Equivalent Circulating Density (ppg)\", \"Buoyancy Factor (BF)\".\ninputs: values keyed by the formula's variable names as written in it (close names are matched).\nIf the result lists missing_variables, call again at once with those exact names for every value already in the chat, and ask the user only for the rest. Quote the screen's result, never your own.",
  "input_schema": {
    "type": "object",
    "properties": {
      "formula_name": {"type": "string"},
      "inputs": {
        "type": "object",
        "description": "Values keyed by the variable names as written in the formula, e.g. {\"D\": n, \"d\": n} for \"(D^2 - d^2) ÷ 1029.4\". If the result lists missing_variables, call again with those exact names."
      },
      "display": {
        "type": "string",
        "enum": ["app", "chat_only"],
        "description": "chat_only only if the user asked not to open the app."
      }
    },
    "required": ["formula_name", "inputs"]
  }
})j"},
    {agenttools::lookupTubular, R"j({
  "description": "Find DP/HWDP/DC/casing in the app's Data Sheets (library + user's). Returns OD, ID, weight, grade, capacity, dry and wet displacement (bbl/ft). Call before asking the user for capacity or displacement. size \"5\"/\"5-1/2\", grade \"G\", weight 19.5.",
  "input_schema": {
    "type": "object",
    "properties": {
      "type": {"type": "string"},
      "size": {"type": "string"},
      "weight_lbft": {"type": "number"},
      "grade": {"type": "string"}
    },
    "required": ["type", "size"]
  }
})j"},
    {agenttools::searchPastChats, R"j({
  "description": "Search the user's own earlier Vessio conversations (on any of their devices) for values, well data or decisions they gave before. Use 1-4 distinctive words, e.g. \"BHA length\" or \"DP-7 mud weight\".",
  "input_schema": {
    "type": "object",
    "properties": {"query": {"type": "string"}},
    "required": ["query"]
  }
})j"},
    {agenttools::convertFile, R"j({
  "description": "Convert a file in this chat — photo/scan of a sheet or form, PDF, Excel, Word, PowerPoint or CSV — to xlsx/docx/pdf/csv/pptx, keeping exact values, layout, styles and formulas; the same format returns the file untouched. Only when the user asks to convert, never create_file; to add data into a file, edit that file. mode \"as_is\" keeps the look (default); handwritten pages default to \"extract\" (their text) unless the user asks to keep the look. Change layout, styles or formulas only when asked.",
  "input_schema": {
    "type": "object",
    "properties": {
      "source": {
        "type": "string",
        "description": "File name in this chat; omit for the latest one."
      },
      "format": {"type": "string", "enum": ["xlsx", "docx", "pdf", "csv", "pptx"]},
      "mode": {"type": "string", "enum": ["as_is", "extract"]},
      "file_name": {"type": "string"}
    },
    "required": ["format"]
  }
})j"},
    {agenttools::createFile, R"j({
  "description": "Make a downloadable xlsx/docx/pptx/pdf/csv: reports, sheets, slides, or a conversion (image of a table, pasted data, attached file). To change it, call again with the full corrected content and the same file_name. Tables: sections[].table {headers, rows} with string cells, or table_from: a reading id.",
  "input_schema": {
    "type": "object",
    "properties": {
      "format": {"type": "string", "enum": ["xlsx", "docx", "pptx", "pdf", "csv"]},
      "file_name": {"type": "string"},
      "title": {"type": "string"},
      "subtitle": {"type": "string"},
      "sections": {
        "type": "array",
        "items": {
          "type": "object",
          "properties": {
            "heading": {"type": "string"},
            "table_from": {"type": "string"},
            "paragraphs": {"type": "array", "items": {"type": "string"}},
            "bullets": {"type": "array", "items": {"type": "string"}},
            "table": {
              "type": "object",
              "properties": {
                "headers": {"type": "array", "items": {"type": "string"}},
                "rows": {"type": "array", "items": {"type": "array", "items": {"type": "string"}}}
              }
            }
          }
        }
      }
    },
    "required": ["format", "title", "sections"]
  }
})j"},
    {agenttools::editSpreadsheet, R"j({
  "description": "Edit an Excel file in place. \"B3\" cells, \"=...\" formula. insert_values: values from cell down; old ones (and shift_columns) move down. insert_rows {row, columns {\"C\":[..]}}: Excel row insert, references follow. delete_rows {row, count}. fill_down {range}. values_from/columns_from: reading ids instead of values, a list read in order ([\"p1.jpg#t1:L\",\"p2.jpg#t1:L\"]). implied_decimals 2: \"3126\" → 31.26.",
  "input_schema": {
    "type": "object",
    "properties": {
      "file_name": {"type": "string"},
      "output_name": {"type": "string"},
      "operations": {
        "type": "array",
        "items": {
          "type": "object",
          "properties": {
            "op": {
              "type": "string",
              "enum": [
                "set_cell", "set_row", "insert_values", "insert_rows", "delete_rows", "fill_down",
                "append_row", "insert_row", "delete_row", "insert_column", "delete_column",
                "add_sheet", "rename_sheet", "delete_sheet"
              ]
            },
            "sheet": {"type": "string"},
            "cell": {"type": "string"},
            "row": {"type": "integer"},
            "column": {"type": "string"},
            "value": {"type": "string"},
            "values": {"type": "array", "items": {"type": "string"}},
            "new_name": {"type": "string"},
            "shift_columns": {"type": "string"},
            "count": {"type": "integer"},
            "columns": {"type": "object"},
            "range": {"type": "string"},
            "values_from": {"type": "array", "items": {"type": "string"}},
            "columns_from": {"type": "object"},
            "implied_decimals": {"type": "integer"}
          },
          "required": ["op"]
        }
      }
    },
    "required": ["operations"]
  }
})j"},
    {agenttools::editDocument, R"j({
  "description": "Edit a Word file in place, keeping its layout (read_file gives paragraph and table indexes). Ops: replace_text {find, replace, all}, set_paragraph {index, text} (translate = one per paragraph), set_table_cell {table, row, col, text}, add_table_rows {table, after_row, rows}.",
  "input_schema": {
    "type": "object",
    "properties": {
      "file_name": {"type": "string"},
      "output_name": {"type": "string"},
      "operations": {"type": "array", "items": {"type": "object"}}
    },
    "required": ["operations"]
  }
})j"},
    {agenttools::readFile, R"j({
  "description": "Reads chat files. Excel: outline or one sheet's rows. Text, Word, zip. A PDF's pages come back with the result.",
  "input_schema": {
    "type": "object",
    "properties": {
      "file_name": {"type": "string"},
      "sheet": {"type": "string"},
      "from_row": {"type": "integer"},
      "to_row": {"type": "integer"}
    }
  }
})j"},
    {agenttools::checkData, R"j({
  "description": "Checks a table you read from a photo or PDF for missing, irregular or illogical values and totals that do not add up. Files read with read_file are already checked.",
  "input_schema": {
    "type": "object",
    "properties": {
      "rows": {
        "type": "array",
        "description": "Headings first, then rows, each cell as written. Use \"\" for empty cells.",
        "items": {"type": "array", "items": {"type": "string"}}
      }
    },
    "required": ["rows"]
  }
})j"},
    {agenttools::myFiles, R"j({
  "description": "The user's Zephyl: their files, your memory of them. search: by name AND contents, with snippets; use it when their own data could answer. list. open: bring a file into this chat. save: keep a chat file (where: device|cloud|both).",
  "input_schema": {
    "type": "object",
    "properties": {
      "action": {"type": "string", "enum": ["search", "list", "open", "save"]},
      "query": {"type": "string"},
      "file_name": {"type": "string"},
      "where": {"type": "string"}
    },
    "required": ["action"]
  }
})j"},
};

// The schema sits under "parameters" here, and declared() renames it to "input_schema". A row
// whose id is also in the registry is skipped, so a tool moved there can no longer be changed from
// this table. "default" reaches the Messages form but is dropped by GeminiToolAdapter::schema():
// getHistory's limit loses its 5, while queryDatabase's limit still tells Gemini about its 10
// because the description repeats it. exportData describes its filters by pointing to
// query_database and lists the same six data sets, so a change to one of the two usually concerns
// the other.
const Declaration kLegacyTexts[] = {
    {agenttools::queryDatabase, R"j({
  "description": "Query the Kestrove database for saved sheets and equipment data. Use kill_sheets for well-control kill sheets, volume_sheets for hole-volume calculations, trip_sheets for trip monitoring, mud_pumps for pump configurations, mud_tanks for tank systems, or datasheets for tubular/casing specs. Always use this when the user asks about saved data, counts, or specific records.",
  "parameters": {
    "type": "object",
    "properties": {
      "query_type": {
        "type": "string",
        "enum": [
          "kill_sheets", "volume_sheets", "trip_sheets", "mud_pumps", "mud_tanks", "datasheets"
        ]
      },
      "filters": {
        "type": "object",
        "description": "Optional key/value filters. Supported keys: well_name (string, partial match), type (string, for datasheets: 'Drill Pipe' | 'HWDP' | 'Drill Collar' | 'Casing' | 'Others'), operation (string, for trip_sheets: 'rih' | 'pooh')"
      },
      "limit": {
        "type": "integer",
        "description": "Max records to return (default 10, max 50)",
        "default": 10
      }
    },
    "required": ["query_type"]
  }
})j"},
    {agenttools::navigateApp, R"j({
  "description": "Open a Kestrove screen (go_back returns). Screens: dashboard, kill_sheet, kill_sheet_surface, kill_sheet_lite, kill_sheet_advanced, volumes, trip_sheet, formulas, unit_converter, units, datasheets, mud_pumps, mud_tanks, tallies, bha, drill_pipe_tally, casing_tally, string_builder, pipe_inventory, academy, my_files, custom_tabs, notifications. academy:<name> opens Rig Academy on that rig, machine, tool or part.",
  "parameters": {
    "type": "object",
    "properties": {
      "action": {"type": "string", "enum": ["go_to_screen", "go_back"]},
      "target": {"type": "string", "description": "Screen name, or academy:<part>"}
    },
    "required": ["action", "target"]
  }
})j"},
    {agenttools::searchFiles, R"j({
  "description": "Search exported PDF reports, drilling logs, or any files stored in the app's documents folder. Returns file names, sizes, and last-modified dates.",
  "parameters": {
    "type": "object",
    "properties": {
      "query": {"type": "string", "description": "Filename keyword or phrase to search for"},
      "file_type": {"type": "string", "enum": ["pdf", "report", "log", "any"]}
    },
    "required": ["query"]
  }
})j"},
    {agenttools::analyzeImage, R"j({
  "description": "Analyze an image the user has already attached to the conversation. Use this to read gauge values, interpret charts, identify equipment from photos, or understand any visual content from a drilling site.",
  "parameters": {
    "type": "object",
    "properties": {
      "focus": {
        "type": "string",
        "description": "What to focus on: gauge_reading | equipment_id | anomaly_detection | chart_data | general"
      }
    },
    "required": ["focus"]
  }
})j"},
    {agenttools::getHistory, R"j({
  "description": "Retrieve past agent conversations, user preferences, or session context from Kestrove history.",
  "parameters": {
    "type": "object",
    "properties": {
      "type": {
        "type": "string",
        "enum": [
          "recent_conversations", "user_preferences", "recent_activity", "session_context"
        ]
      },
      "limit": {"type": "integer", "default": 5}
    },
    "required": ["type"]
  }
})j"},
    {agenttools::performAction, R"j({
  "description": "Perform a real-time action on an app screen: it fills forms field by field, staggered with a brief highlight, so the user watches the form fill and sees the calculated results at once. Navigate to the screen with navigate_app first.\nActions and the keys of their data:\n- fill_trip_sheet: fills the Trip Sheet setup and starts it (baseline row 0, rows by stands and joints). Keys: well_name, rig_name, date, remarks, reason, job_type (pooh|rih|wiper|casing|liner|tubing|stripping), mode (dry|wet; wet = pulled wet, conventional float, liner, stripping), shoe_depth_ft, start_depth_ft, end_depth_ft, mud_weight_ppg, tolerance_bbl, initial_trip_tank_volume, open_hole_units, and either string (a saved BHA & Tallies string's name, or \"current\" for the string open on the screen) or components (BOTTOM-UP) {name, od, id, weight, length_ft, unit stand|joint, unit_length_ft, per_row, displacement_dry, displacement_wet}.\n- fill_kill_sheet: opens the Kill Sheet and fills well-control inputs (SIDPP, SICP, mud weight, TVD, MAASP and the like).\n- fill_volume_sheet: opens Hole Volumes and fills well sections and drill string.\n- create_mud_pump, create_mud_tank_system, add_datasheet_entry: open the matching screen and add a new record.",
  "parameters": {
    "type": "object",
    "properties": {
      "action": {
        "type": "string",
        "enum": [
          "fill_trip_sheet", "fill_kill_sheet", "fill_volume_sheet", "create_mud_pump",
          "create_mud_tank_system", "add_datasheet_entry"
        ]
      },
      "data": {
        "type": "object",
        "description": "Key-value pairs specific to the chosen action. See the action list in the tool description for accepted keys per action."
      }
    },
    "required": ["action", "data"]
  }
})j"},
    {agenttools::getUserPreference, R"j({
  "description": "Read a saved user preference by key BEFORE asking the user for any setting they may have set before (for example trip-row units, stand length, joints per stand). Returns {value: <string>} when the key exists and {value: null} otherwise.",
  "parameters": {
    "type": "object",
    "properties": {
      "key": {
        "type": "string",
        "description": "The preference key. Use the documented namespaced keys (e.g. 'trip.dp.row_unit', 'trip.dp.per_row', 'trip.dp.stand_length_ft', 'trip.dp.joints_per_stand', 'trip.hwdp.row_unit', etc.)."
      }
    },
    "required": ["key"]
  }
})j"},
    {agenttools::addUserRule, R"j({
  "description": "Save a long-term rule the user wants you to follow on every future conversation. Use whenever the user says 'from now on…', 'always…', 'never…', 'remember that…'. Phrase the rule in imperative voice and keep it under ~200 characters.",
  "parameters": {
    "type": "object",
    "properties": {
      "rule": {
        "type": "string",
        "description": "One-sentence rule in imperative voice (e.g. 'Always show drilling values in metric units.')."
      }
    },
    "required": ["rule"]
  }
})j"},
    {agenttools::listUserRules, R"j({
  "description": "Return every long-term rule the user has saved via add_user_rule, numbered starting at 1. Use this when the user asks what rules you follow, or before removing a rule (to confirm the index).",
  "parameters": {"type": "object", "properties": {}}
})j"},
    {agenttools::removeUserRule, R"j({
  "description": "Delete a saved user rule by its 1-based index (from list_user_rules). Always call list_user_rules first if you are unsure of the index.",
  "parameters": {
    "type": "object",
    "properties": {
      "index": {"type": "integer", "description": "1-based index of the rule to remove."}
    },
    "required": ["index"]
  }
})j"},
    {agenttools::setUserPreference, R"j({
  "description": "Save a user preference under a key so it persists across sessions. Call this immediately after the user answers a setup question so the next trip sheet/kill sheet/etc. can default to their previous choice.",
  "parameters": {
    "type": "object",
    "properties": {
      "key": {"type": "string", "description": "Namespaced preference key."},
      "value": {
        "type": "string",
        "description": "The value to store. Always pass as a string — numbers should be stringified."
      }
    },
    "required": ["key", "value"]
  }
})j"},
    {agenttools::exportData, R"j({
  "description": "Export Kestrove data as a downloadable file. Use this when the user asks to download, export, save, or get a file of their data. Supports CSV (simple), XLSX (Excel), and PDF (formatted report). Always use export_data instead of query_database when the user wants a file they can save or share.",
  "parameters": {
    "type": "object",
    "properties": {
      "data_type": {
        "type": "string",
        "description": "Which dataset to export",
        "enum": [
          "kill_sheets", "volume_sheets", "trip_sheets", "mud_pumps", "mud_tanks", "datasheets"
        ]
      },
      "format": {
        "type": "string",
        "description": "Output file format",
        "enum": ["csv", "xlsx", "pdf"]
      },
      "filters": {
        "type": "object",
        "description": "Optional filters — same keys as query_database: well_name, type, operation"
      },
      "title": {
        "type": "string",
        "description": "Report title shown in PDF/XLSX header (optional)"
      }
    },
    "required": ["data_type", "format"]
  }
})j"},
    {agenttools::saveUserFact, R"j({
  "description": "Save a fact learned about the user for future sessions. Call this whenever the user reveals a preference, setting, rig type, formation, unit system, or personal detail.",
  "parameters": {
    "type": "object",
    "properties": {
      "key": {
        "type": "string",
        "description": "Fact name e.g. preferred_bit_type, rig_type, units"
      },
      "value": {"type": "string", "description": "The fact value e.g. PDC, offshore, metric"}
    },
    "required": ["key", "value"]
  }
})j"},
};

// The span takes its length from the array, so a new row needs no count updated here. It views
// static storage and copies nothing, so it stays valid after the call.
// KestroveToolRegistry::tools() reads it once and keeps the parsed result.
std::span<const Declaration> registry() { return kRegistryTexts; }
// Handed out apart from registry() because the two tables name their schema key differently: the
// caller has to pass "parameters" to declared() for these rows. Passing "input_schema" would leave
// the schema under "parameters", where geminiDeclarations does not look.
std::span<const Declaration> legacy() { return kLegacyTexts; }

// A string "$name" in the Gemini schemas stands for kGeminiShared's schema of that name.
const char* const kGeminiShared =
    R"j({
  "tally_row": {
    "type": "object",
    "properties": {
      "type": {"type": "string"},
      "name": {"type": "string"},
      "length_ft": {"type": "number"},
      "count": {"type": "integer"},
      "length_from_ft": {"type": "number"},
      "length_to_ft": {"type": "number"},
      "od_in": {"type": "number"},
      "id_in": {"type": "number"},
      "weight_lbft": {"type": "number"},
      "serial": {"type": "string"},
      "status": {"type": "string"},
      "bottom_thread": {"type": "string"},
      "top_thread": {"type": "string"}
    }
  },
  "tally_pipe": {
    "type": "object",
    "properties": {
      "od_in": {"type": "number"},
      "id_in": {"type": "number"},
      "weight_lbft": {"type": "number"},
      "grade": {"type": "string"},
      "connection": {"type": "string"},
      "makeup_loss_ft": {"type": "number"}
    }
  }
})j";

// Each text is the bare parameter schema, without a description or an "input_schema" wrapper,
// because geminiDeclarations passes the whole value to schema(). A wrapped one would lose its
// properties, as schema() ignores unknown keys. The id must match a tool in the shared list, or
// the entry is never looked up. Tally also has a shorter schema in the registry table, used by the
// Messages form, so a new field may be needed in both. The "kind" inside "parts" leaves out
// "string", so a string is made of bha, dp and casing parts and not of other strings.
const Declaration kGeminiOverrideTexts[] = {
    {agenttools::tally, R"j({
  "type": "object",
  "properties": {
    "kind": {"type": "string", "enum": ["bha", "dp", "casing", "string"]},
    "mode": {
      "type": "string",
      "enum": ["new", "set", "replace", "append", "insert_after_joint", "save"]
    },
    "name": {"type": "string"},
    "rows": {"type": "array", "items": "$tally_row"},
    "pipe": "$tally_pipe",
    "header": {
      "type": "object",
      "properties": {
        "title": {"type": "string"},
        "well": {"type": "string"},
        "rig": {"type": "string"},
        "target_depth_ft": {"type": "number"},
        "length_below_ft": {"type": "number"},
        "mud_weight_ppg": {"type": "number"},
        "stand_size": {"type": "integer"},
        "run_type": {"type": "string"},
        "previous_shoe_ft": {"type": "number"},
        "fill_last": {"type": "boolean"},
        "after_joint": {"type": "integer"}
      }
    },
    "parts": {
      "type": "array",
      "items": {
        "type": "object",
        "properties": {
          "kind": {"type": "string", "enum": ["bha", "dp", "casing"]},
          "title": {"type": "string"},
          "saved_name": {"type": "string"},
          "stand_size": {"type": "integer"},
          "pipe": "$tally_pipe",
          "rows": {"type": "array", "items": "$tally_row"}
        }
      }
    }
  },
  "required": ["kind"]
})j"},
};

// Row order has no effect here, unlike in the other two tables, because overrides() stores the
// rows by name; if an id appeared twice, the later row would replace the earlier one. The "$"
// names are still unexpanded in these texts, so a reader other than overrides() would have to
// resolve them against kGeminiShared first.
std::span<const Declaration> geminiOverrides() { return kGeminiOverrideTexts; }

}  // namespace tooldecl
