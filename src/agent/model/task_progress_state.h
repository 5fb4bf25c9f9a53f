#pragma once

// Where the chat's screen task stands: the service keeps it, the chat shows the progress row
// while inputs are collected or the task runs, and the result card once it is complete.

enum class TaskProgressState { idle, collectingInputs, executing, complete, error };
