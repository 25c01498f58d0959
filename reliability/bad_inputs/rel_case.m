function c = rel_case(name, args, expect, varargin)
%REL_CASE  One case of the bad-input matrix.
%   c = rel_case(name, args, expect) calls the module with the cell array
%   args. expect is either an error identifier ('module:reason'), which the
%   call must raise while leaving every argument unchanged, or a function
%   handle check(out, args, before) for a call that is valid by the module's
%   definition: it returns '' when the defined result holds and a text that
%   says what is wrong otherwise. out holds the results, args the arguments
%   after the call and before private copies of them taken before it.
%   Options (name, value): 'nargout' (results asked for, default 1) and
%   'inplace' (indices of arguments the module may write on a valid call) and
%   'hostError' (true: the call asks for a result the module does not give,
%   so Octave raises an error of its own after the module has run).
  c.name = name;
  c.args = args;
  c.expect = expect;
  c.nargout = 1;
  c.inplace = [];
  c.hostError = false;
  for k = 1:2:numel(varargin)
    c.(varargin{k}) = varargin{k + 1};
  end
end
