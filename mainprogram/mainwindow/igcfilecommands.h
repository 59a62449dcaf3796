#pragma once
// The main window's menu entry "IGCFilespeichernunter1": saves the loaded
// flight with the sensor line of MainFormValues, shows the outcome in Label1
// to Label5, refills ListBox1 from the saved file and hides the barogram
// clock controls, also after a cancel.

void IGCFilespeichernunter1Click();
// Registers the command and the program reset's step of the IGC header
// values (IgcApprovedRecorder cleared).
void registerIgcFileCommands();
