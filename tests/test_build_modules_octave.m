% build_modules from a user's Octave session: build into a fresh folder,
% addpath it, and call every module from there.
1;
root = fileparts(fileparts(mfilename('fullpath')));
out = tempname();
addpath(root);
ok = build_modules(out);
assert(ok, 'build_modules did not build every module');
check_modules_in(out);
confirm_recursive_rmdir(false);
rmdir(out, 's');
disp('build_modules test passed');
