#pragma once
// The table of runs that "Répéter" and its grid show: one run or point a row, chosen
// whole for "garder ce réseau", never edited, its columns as wide as their texts.

class QTableWidget;

void SetUpRunsTable(QTableWidget& table);
