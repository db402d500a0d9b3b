@echo off
echo Hello from the Quorvel Demo.
echo It was installed in %~dp0
pause
