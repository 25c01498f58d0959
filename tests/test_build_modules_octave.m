% build_modules from a user's Octave session: build into a fresh folder,
% addpath it, and call every module from there; then build a chosen module
% alone, and refuse a name that is not a module.
1;
root = fileparts(fileparts(mfilename('fullpath')));
out = tempname();
addpath(root);
ok = build_modules(out);
assert(ok, 'build_modules did not build every module');
check_modules_in(out);
confirm_recursive_rmdir(false);
rmdir(out, 's');

names = mexkit.moduleList();
one = tempname();
ok = build_modules(one, 'Octave', names(end));
assert(ok, 'build_modules did not build %s alone', names{end});
built = dir(fullfile(one, '*.mex'));
assert({built.name}, {[names{end} '.mex']});
assert(exist(fullfile(one, [names{end} '.m']), 'file') == 2);
rmdir(one, 's');

none = tempname();
id = '';
try
  build_modules(none, 'Octave', {names{1}, 'noSuchModule'});
catch err
  id = err.identifier;
end
assert(id, 'build_modules:unknownModule');
assert(! exist(none, 'dir'), 'a refused build made its folder');
disp('build_modules test passed');
