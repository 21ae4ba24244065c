ZTExec("mov %3, 7")
ZTGoto("*second")
ZTGosub("*start")
ZTReturn()
