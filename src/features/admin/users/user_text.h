#pragma once

#include <QString>
#include <vector>

class AdminUserSummary;

// The directory's accounts as plain text for the clipboard: one block of labelled lines per
// account, blocks separated by an empty line.
QString userAsText(const AdminUserSummary& user);
QString usersAsText(const std::vector<AdminUserSummary>& users);
